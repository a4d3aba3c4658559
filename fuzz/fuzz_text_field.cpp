// text_to_hex_field on any text a user may type as a name, user name or password, at the
// field widths 0-20: either refused with std::length_error, or exactly 2 x width digits
// that spell the text's UTF-8 followed by zero bytes.
//
// Input: one byte choosing the width, then the text as UTF-8.
#include "fuzz_support.h"

#include "config_block.h"
#include "hex_text.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int width = data[0] % 21;
    const QString text = QString::fromUtf8(fuzz_bytes(data + 1, size - 1));
    const QByteArray utf8 = text.toUtf8();
    FUZZ_CHECK(fits_field(text, width) == (utf8.size() <= width));
    try {
        const QString field = text_to_hex_field(text, width);
        FUZZ_CHECK(utf8.size() <= width);
        FUZZ_CHECK(field.size() == 2 * width && is_lower_hex_text(field));
        const QByteArray bytes = hex_to_bytes(field);
        FUZZ_CHECK(bytes.startsWith(utf8));
        FUZZ_CHECK(bytes.mid(utf8.size()) == QByteArray(width - utf8.size(), '\0'));
    } catch (const std::length_error &) {
        FUZZ_CHECK(utf8.size() > width);
    }
    return 0;
}
