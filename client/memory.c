/* Memory reads and writes, the download (commands 81, 82, 35) with their
   background jobs, and the memory map (85, 86). */
#include "client/record.h"

enum { kPollMs = 5 };
/* The library's signed lengths bound every transfer. */
static const uint32_t kMaxTransfer = 0x7FFFFFFFu;

static const char* job_failure(int code) {
    switch (code) {
        case JTAG_JOB_DOWNLOAD_FAILED: return "download failed";
        case JTAG_JOB_READ_FAILED: return "memory read failed";
        case JTAG_JOB_WRITE_FAILED: return "memory write failed";
        case JTAG_JOB_DOWNLOAD_VERIFY: return "download verify failed: the target memory differs from the image";
        case JTAG_JOB_WRITE_VERIFY: return "verify failed: the target memory differs from the data written";
        default: return "background transfer failed";
    }
}

/* Starts a background job and follows it to its end. */
static int run_job(arm7jtag_client* c, a7c_record* r, const char* what) {
    a7c_reply reply;
    c->exports.clear_last_error();
    a7c_send(c, r, &reply);
    int result = a7c_check(c, &reply, what);
    if (result != JTAG_RESULT_OK) return result;
    int stopped = 0;
    int last;
    while ((last = c->exports.last_error()) == JTAG_JOB_NONE) {
        /* Every transfer body clears the break flag when it starts (the
           worker may not have begun yet, and a verify starts a read), so a
           stop is asked for as long as the job runs; a job that ended while
           the host was asked has nothing left to stop. */
        if (c->progress != NULL && c->progress(c->progress_user, c->exports.process()) != 0 &&
            c->exports.last_error() == JTAG_JOB_NONE) {
            c->exports.process_break();
            stopped = 1;
        }
        a7c_pause_ms(kPollMs);
    }
    c->job_code = last;
    /* A read stopped by a break ends as a success in the library, the part
       not read left as it was: for the host it was interrupted. */
    if (stopped) return a7c_fail(c, ARM7JTAG_CLIENT_INTERRUPTED, "%s interrupted", what);
    if (last != JTAG_JOB_OK) return a7c_fail(c, ARM7JTAG_CLIENT_JOB_FAILED, "%s", job_failure(last));
    if (c->progress != NULL) (void)c->progress(c->progress_user, 100); /* the end: nothing left to stop */
    return JTAG_RESULT_OK;
}

/* A length the library's signed fields can carry, and a buffer wherever
   there are bytes to move. */
static int transfer_fits(uint32_t length, const void* p) { return length <= kMaxTransfer && (length == 0 || p != NULL); }

/* A transfer of length bytes: at once below the background size, else as a job. */
static int transfer(arm7jtag_client* c, a7c_record* r, uint32_t length, const char* what) {
    if (length >= JTAG_BACKGROUND_BYTES) return run_job(c, r, what);
    a7c_reply reply;
    a7c_send(c, r, &reply);
    return a7c_check(c, &reply, what);
}

int arm7jtag_read_memory(arm7jtag_client* c, uint32_t address, void* destination, uint32_t length) {
    if (!transfer_fits(length, destination))
        return a7c_fail(c, ARM7JTAG_CLIENT_BAD_ARGUMENT, "read: no buffer, or a length beyond 2 GiB");
    a7c_record r;
    a7c_begin(c, &r, JTAG_CMD_READ_MEM);
    a7c_set_pointer(&r, JTAG_READ_DESTINATION, destination);
    a7c_set32(&r, JTAG_READ_ADDRESS, address);
    a7c_set32(&r, JTAG_READ_LENGTH, length);
    return transfer(c, &r, length, "read");
}

int arm7jtag_write_memory(arm7jtag_client* c, uint32_t address, const void* source, uint32_t length, int verify) {
    if (!transfer_fits(length, source))
        return a7c_fail(c, ARM7JTAG_CLIENT_BAD_ARGUMENT, "write: no data, or a length beyond 2 GiB");
    a7c_record r;
    a7c_begin(c, &r, JTAG_CMD_WRITE_MEM);
    a7c_set32(&r, JTAG_WRITE_VERIFY, verify ? JTAG_VERIFY : 0u);
    a7c_set32(&r, JTAG_WRITE_WIDTH, JTAG_WIDTH_CONTIGUOUS);
    a7c_set32(&r, JTAG_WRITE_ADDRESS, address);
    a7c_set_pointer(&r, JTAG_WRITE_SOURCE, source);
    a7c_set32(&r, JTAG_WRITE_LENGTH, length);
    return transfer(c, &r, length, "write");
}

int arm7jtag_download(arm7jtag_client* c, uint32_t load, uint32_t entry, const void* image, uint32_t length,
                      int verify) {
    if (!transfer_fits(length, image))
        return a7c_fail(c, ARM7JTAG_CLIENT_BAD_ARGUMENT, "download: no image, or one beyond 2 GiB");
    a7c_record r;
    a7c_begin(c, &r, JTAG_CMD_DOWNLOAD);
    a7c_set32(&r, JTAG_DOWNLOAD_VERIFY, verify ? JTAG_VERIFY : 0u);
    a7c_set32(&r, JTAG_DOWNLOAD_LOAD, load);
    a7c_set32(&r, JTAG_DOWNLOAD_ENTRY, entry);
    a7c_set_pointer(&r, JTAG_DOWNLOAD_IMAGE, image);
    a7c_set32(&r, JTAG_DOWNLOAD_LENGTH, length);
    return run_job(c, &r, "download");
}

int arm7jtag_add_region(arm7jtag_client* c, uint64_t start, uint64_t length, int property) {
    a7c_record r;
    a7c_reply reply;
    a7c_begin(c, &r, JTAG_CMD_ADD_REGION);
    uint8_t* entry = r.bytes + JTAG_ADD_REGION_ENTRY;
    a7c_put32(entry + JTAG_REGION_START, (uint32_t)start);
    a7c_put32(entry + JTAG_REGION_START + 4, (uint32_t)(start >> 32));
    a7c_put32(entry + JTAG_REGION_LENGTH, (uint32_t)length);
    a7c_put32(entry + JTAG_REGION_LENGTH + 4, (uint32_t)(length >> 32));
    a7c_put32(entry + JTAG_REGION_PROPERTY, (uint32_t)property);
    a7c_send(c, &r, &reply);
    return a7c_check(c, &reply, "add memory region");
}

int arm7jtag_list_regions(arm7jtag_client* c, char* text, size_t size) {
    a7c_record r;
    a7c_reply reply;
    a7c_begin(c, &r, JTAG_CMD_LIST_REGIONS);
    a7c_send(c, &r, &reply);
    a7c_copy_text(&reply, text, size);
    return a7c_check(c, &reply, "list memory regions");
}
