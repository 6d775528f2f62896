/*
 * Applies the received bytes to the target one at a time, in order, so each 'R' reads TDO as the
 * earlier pin and reset bytes left it.
 */
#include "tools/arm7sim-bitbang/bitbang_session.h"

namespace bitbang {

bool Session::Feed(const char* data, std::size_t size, std::string& replies) {
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        ++requests_;
        if (c >= '0' && c <= '7') {
            const int v = c - '0';
            target_.SetPins((v & 4) != 0, (v & 2) != 0, (v & 1) != 0);
        } else if (c == 'R') {
            replies.push_back(target_.Tdo() ? '1' : '0');
        } else if (c >= 'r' && c <= 'u') {
            // For example 't' gives 2: TRST asserted, SRST released.
            const int v = c - 'r';
            target_.SetTrst((v & 2) != 0);
            target_.SetSrst((v & 1) != 0);
        } else if (c == 'Q') {
            return false;
        }
    }
    return true;
}

}  // namespace bitbang
