#pragma once
// LocaleTextIcu: LocaleText on ICU, in the online module (the app itself does not link ICU).
// ICU's default locale is taken from the environment. Texts are UTF-8; ill-formed bytes count
// as U+FFFD.

#include <string>
#include <string_view>

class LocaleTextIcu {
  public:
    static std::string toLower(std::string_view s);
    static std::string trim(std::string_view s);
    static int compare(std::string_view a, std::string_view b);
};
