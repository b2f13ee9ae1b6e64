#pragma once
// PanelMoreApp: the panel promoting other apps. The first time it is shown with a network it
// fetches the list of apps from the content server and builds one entry per app (OtherAppInfo,
// cloned from the entry template) in its list container, child 0 of child 0 of child 2. Later
// showings fetch again only until one fetch has succeeded. No failure shows a message. Hiding
// the panel stops a fetch under way and the entries' picture downloads. Main thread only.

#include "online/AppInfo.h"
#include "online/OtherAppList.h"
#include "platform/scene/Behaviour.h"

#include <string>

namespace tonvale::scene {
class SceneObject;
}

class PanelMoreApp : public tonvale::scene::Behaviour {
  public:
    using AppInfo = ::AppInfo;
    using OtherAppList = ::OtherAppList;

    // The service base URL (platform().build.serviceBaseUrl) + "/marimba/moreapp/android".
    static std::string URL_MOREAPP();

    // The entry template, a scene object carrying OtherAppInfo (set in the scene).
    tonvale::scene::SceneObject* entryTemplate = nullptr;
    bool isLoaded = false; // the list has been received and the entries built

    // The panel shown: fetches the list unless it is loaded or there is no network.
    void onEnable() override;
    // Fetches the list whatever the state (the layout may bind it to a control).
    void loadMoreApp();
    tonvale::scene::Routine loadMoreAppProcess();

    // The list container (child 2 -> 0 -> 0).
    tonvale::scene::SceneObject& listContainer() const;
};
