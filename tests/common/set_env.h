// Sets (or, with a null value, removes) an environment variable of the test
// process, the way the library and the tools will read it.
#pragma once

#include <cstdlib>

namespace testsupport {

inline void SetEnv(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value ? value : "");
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

}  // namespace testsupport
