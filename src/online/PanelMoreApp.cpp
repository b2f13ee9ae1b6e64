/*
 * Fetches the list of apps when the panel is enabled and rebuilds the list container from the
 * reply. onEnable checks isLoaded and the network, while loadMoreApp starts the routine without
 * either check. The routine alone sets isLoaded, as its last step, so an earlier exit leaves the
 * flag as it was.
 */
#include "online/PanelMoreApp.h"

#include "online/OnlineJson.h"
#include "online/OtherAppInfo.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Platform.h"
#include "platform/scene/SceneObject.h"

using tonvale::scene::SceneObject;

std::string PanelMoreApp::URL_MOREAPP() {
    return tonvale::platform().build.serviceBaseUrl + "/marimba/moreapp/android";
}

SceneObject& PanelMoreApp::listContainer() const {
    return gameObject().child(2).child(0).child(0);
}

void PanelMoreApp::onEnable() {
    const tonvale::Http* http = tonvale::platform().http;
    if (!isLoaded && http && http->isReachable())
        loadMoreApp();
}

void PanelMoreApp::loadMoreApp() {
    startRoutine(loadMoreAppProcess());
}

tonvale::scene::Routine PanelMoreApp::loadMoreAppProcess() {
    tonvale::Http* http = tonvale::platform().http;
    if (!http)
        co_return;
    const tonvale::HttpResponse r = co_await http->get(URL_MOREAPP());
    if (!r.ok)
        co_return; // the next showing tries again
    // Reached only with a good reply, so a failed request leaves the entries there are. Without
    // this a second load would show each app twice.
    SceneObject& container = listContainer();
    for (int k = 0; k < container.childCount(); ++k)
        container.child(k).destroy();
    std::optional<OtherAppList> apps;
    try {
        apps = OnlineJson::readOtherAppList(r.body);
    } catch (const OnlineJson::Malformed& e) {
        tonvale::files::debugLog(std::string("Tonvale: more-apps list unreadable: ") + e.what());
        co_return;
    }
    if (!apps || !apps->list || !entryTemplate)
        co_return;
    for (const AppInfo& app : *apps->list) {
        SceneObject& entry = entryTemplate->clone(&container);
        entry.requireComponent<OtherAppInfo>().init(app.name, app.icon, app.video, app.link,
                                                    container);
    }
    // An empty list counts as loaded too; a reply without a list does not get here.
    isLoaded = true;
}
