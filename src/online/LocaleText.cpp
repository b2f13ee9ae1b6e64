/*
 * Each call asks for the online module afresh and uses its version of the operation, or the plain
 * one when the module is absent, so callers always get an answer.
 */
#include "online/LocaleText.h"

#include "online/LocaleTextPlain.h"
#include "platform/net/OnlineModule.h"

using tonvale::net::OnlineModule;

std::string LocaleText::toLower(std::string_view s) {
    const auto* m = OnlineModule::api();
    return m ? m->toLower(s) : LocaleTextPlain::toLower(s);
}

std::string LocaleText::trim(std::string_view s) {
    const auto* m = OnlineModule::api();
    return m ? m->trim(s) : LocaleTextPlain::trim(s);
}

int LocaleText::compare(std::string_view a, std::string_view b) {
    const auto* m = OnlineModule::api();
    return m ? m->compare(a, b) : LocaleTextPlain::compare(a, b);
}
