// A loadable module holding the cable layer and the native io half (system
// calls answered by the recorder), as the product library holds them: the
// test unloads it and watches what the half does on its way out.
#include "cable/state.h"
#include "platform/record/native_os/record_native_os.h"

extern "C" __attribute__((visibility("default"))) int OpenLpt1(const char* procRoot,
                                                               void (*observer)(const record::NativeCall&)) {
    record::RecordNativeOs::Reset();
    record::RecordNativeOs::SetProcRoot(procRoot);
    record::RecordNativeOs::DeviceBase("/dev/parport0", 0x378);
    record::RecordNativeOs::Observe(observer);
    cable::CableResetForTest();
    return cable::LptOpen(0);
}
