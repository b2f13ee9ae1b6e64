/*
 * Stores a label's string, font size and alignment; the setters only assign, and appendDraw()
 * reads the current values whenever it is called.
 */
#pragma once
// Text: a label drawn in its object's rectangle (font size in layout units, colour, alignment).

#include "platform/scene/Graphic.h"

#include <string>

namespace tonvale::scene {

// appendDraw() hands the enumerator on as an int, so the order matters: the number is row * 3 +
// column, which makes MiddleCenter 1 * 3 + 1 = 4.
enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text : public Graphic {
  public:
    Text() = default;
    explicit Text(std::string text, float fontSize = 24.0f,
                  TextAlignment alignment = TextAlignment::MiddleCenter)
        : text_(std::move(text)), fontSize_(fontSize), alignment_(alignment) {}

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    float fontSize() const { return fontSize_; }
    void setFontSize(float size) { fontSize_ = size; }
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment a) { alignment_ = a; }

    void appendDraw(DrawList& out, const Affine2& world, const Rect& rect,
                    float alpha) const override;

  private:
    std::string text_;
    float fontSize_ = 24.0f;
    TextAlignment alignment_ = TextAlignment::MiddleCenter;
};

} // namespace tonvale::scene
