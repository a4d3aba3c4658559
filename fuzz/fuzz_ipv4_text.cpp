// is_ipv4_text on whatever a user may type into an address field, compared with a
// hand-written reading of its pattern: four groups of one to three ASCII digits joined by
// dots, and nothing else.
#include "fuzz_support.h"

#include "device_connection.h"

namespace {

bool oracle(const QByteArray &utf8)
{
    const QList<QByteArray> groups = utf8.split('.');
    if (groups.size() != 4)
        return false;
    for (const QByteArray &group : groups) {
        if (group.isEmpty() || group.size() > 3)
            return false;
        for (char c : group) {
            if (c < '0' || c > '9')
                return false;
        }
    }
    return true;
}

void check(const QString &text)
{
    FUZZ_CHECK(is_ipv4_text(text) == oracle(text.toUtf8()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz_bytes(data, size);
    check(QString::fromUtf8(bytes));
    check(QString::fromLatin1(bytes));
    return 0;
}
