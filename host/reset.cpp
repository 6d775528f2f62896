#include "host/host.h"

#include "host/transfer_status.h"
#include "host/worker.h"

namespace host {

void HostResetForTest() {
    TransferStatusReset();
    WorkerResetForTest();
    // Owners of further host data add their reset here.
}

}  // namespace host
