#include "platform/foundation/SecRandom.h"

#include <cerrno>
#include <sys/random.h>

bool SecRandomCopyBytes(void* bytes, size_t count)
{
    if (!count)
        return true;
    if (!bytes)
        return false;
    auto* cursor = static_cast<unsigned char*>(bytes);
    while (count) {
        ssize_t read = getrandom(cursor, count, 0);
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        cursor += read;
        count -= static_cast<size_t>(read);
    }
    return true;
}
