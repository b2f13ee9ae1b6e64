#pragma once
// LocaleTextPlain: LocaleText's operations when the online module (and so ICU) cannot be
// loaded: ASCII letters change case, ASCII white space is trimmed, and names sort by their
// bytes with ASCII case ignored (then by the bytes themselves, so that only equal texts
// compare equal). Other bytes are left as they are.

#include <string>
#include <string_view>

class LocaleTextPlain {
  public:
    static std::string toLower(std::string_view s);
    static std::string trim(std::string_view s);
    static int compare(std::string_view a, std::string_view b);
};
