/*
 * Constructs and paints two of the perform controls. The hold button draws the label it was given,
 * and the strike pad draws STRIKE and takes multi-touch. Both count a double click as another
 * single click.
 */
#include "editor/perform_controls.h"

#include "framework/graphics/igraphics.h"

PerfHoldButton::PerfHoldButton(Tarragon* owner, const iplug::IRECT& bounds, int paramIdx,
                               const char* labelText)
    : IControl(bounds, paramIdx), plugin(owner), label(labelText) {
  // A fast second press reaches the control as another press, not as a double click.
  SetDblAsSingleClick(true);
}

void PerfHoldButton::Paint(iplug::IGraphics& g) {
  g.FillRoundRect({255, 40, 43, 42}, mRECT, 5.f);
  g.FillRoundRect({255, 62, 65, 62}, mRECT.GetInset(2.f), 3.f);
  g.DrawText(iplug::IText(15.f, {255, 203, 207, 196}, "Jost-Regular"), label, mRECT);
}

PerfStrikePad::PerfStrikePad(Tarragon* owner, const iplug::IRECT& bounds) : IControl(bounds), plugin(owner) {
  SetWantsMultiTouch(true);
  SetDblAsSingleClick(true);
}

void PerfStrikePad::Paint(iplug::IGraphics& g) {
  g.FillRoundRect({255, 40, 43, 42}, mRECT, 5.f);
  g.FillRoundRect({255, 62, 65, 62}, mRECT.GetInset(2.f), 3.f);
  g.DrawText(iplug::IText(15.f, {255, 203, 207, 196}, "Jost-Regular"), "STRIKE", mRECT);
}
