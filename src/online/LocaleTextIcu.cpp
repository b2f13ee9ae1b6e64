#include "online/LocaleTextIcu.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

const icu::Collator* collator() {
    // Made once: opening a collator loads its tables, far too slow for every comparison of a
    // sort. The C and POSIX locales (ICU's en_US_POSIX, whose collation is byte order) and a
    // locale whose tables cannot be opened take the root collation, the locale-neutral
    // culture-aware order.
    static const std::unique_ptr<icu::Collator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale& user = icu::Locale::getDefault();
        const bool posix = std::string_view(user.getVariant()) == "POSIX";
        std::unique_ptr<icu::Collator> c(
            icu::Collator::createInstance(posix ? icu::Locale::getRoot() : user, status));
        if (U_FAILURE(status) || !c) {
            status = U_ZERO_ERROR;
            c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        return U_SUCCESS(status) ? std::move(c) : nullptr;
    }();
    return instance.get();
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

icu::UnicodeString unicode(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
}

} // namespace

std::string LocaleTextIcu::toLower(std::string_view s) {
    bool ascii = true;
    for (char c : s)
        ascii = ascii && (static_cast<unsigned char>(c) < 0x80);
    // Plain ASCII lowers the same in every locale but Turkish and Azeri, whose capital I has a
    // dotless small form; only then is ICU's full mapping needed.
    const char* language = icu::Locale::getDefault().getLanguage();
    const bool dotlessI = std::string_view(language) == "tr" || std::string_view(language) == "az";
    if (ascii && !dotlessI) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString u = unicode(s);
    u.toLower(icu::Locale::getDefault());
    return utf8(u);
}

std::string LocaleTextIcu::trim(std::string_view s) {
    icu::UnicodeString u = unicode(s);
    int32_t start = 0;
    int32_t end = u.length();
    while (start < end && u_isUWhiteSpace(u.char32At(start)))
        start = u.moveIndex32(start, 1);
    while (end > start) {
        const int32_t before = u.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(u.char32At(before)))
            break;
        end = before;
    }
    return utf8(u.tempSubStringBetween(start, end));
}

int LocaleTextIcu::compare(std::string_view a, std::string_view b) {
    const icu::Collator* c = collator();
    UErrorCode status = U_ZERO_ERROR;
    if (c) {
        const UCollationResult r =
            c->compareUTF8(icu::StringPiece(a.data(), int32_t(a.size())),
                           icu::StringPiece(b.data(), int32_t(b.size())), status);
        if (U_SUCCESS(status))
            return r;
    }
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}
