#pragma once
// MarimbaBarTapHandler: the one call a bar makes to the scene controller. The keyboard declares
// it and the controller implements it, so bars need not know the controller. Main thread only.

// Told of every finger entering a bar, after the bar has sounded.
class MarimbaBarTapHandler {
  public:
    virtual void _on_tapMarimbaBar(int midi) = 0;

  protected:
    ~MarimbaBarTapHandler() = default;
};
