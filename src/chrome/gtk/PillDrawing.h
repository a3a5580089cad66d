#pragma once
#include <cairomm/cairomm.h>
#include <gtk/gtk.h>

#include "chrome/TabPillLook.h"
#include "design/AppTheme.h"
#include "design/Color.h"

namespace tamberlyne::chrome::gtk {

// The tab pill's drawing. Cairo contexts and patterns live in cairomm's reference holders: nothing here frees a
// cairo resource by hand.
GdkRGBA toRGBA(const design::Color& color);
GskRoundedRect roundedRect(float x, float y, float width, float height, float radius);
// Scales what follows on `snapshot` by `scale` about the centre of a `width` x `height` box.
void scaleAboutCentre(GtkSnapshot* snapshot, float width, float height, double scale);
// A cairo context drawing into `bounds` of the snapshot, held by reference.
Cairo::RefPtr<Cairo::Context> appendCairo(GtkSnapshot* snapshot, const graphene_rect_t& bounds);

// The pill body of a `width` x `height` pill in `look`: shadow, background and sheen, outline, and on the selected
// pill the glow and the selection bar, all but the shadow clipped to the rounded pill.
void drawPillBody(GtkSnapshot* snapshot, const TabPillLook& look, const design::AppTheme& theme, float width,
                  float height);
// The close button's face in its 16 x 16 box: an "x" on a round background, scaled about the centre.
void drawCloseGlyph(GtkSnapshot* snapshot, const design::Color& symbol, const design::Color& background,
                    double scale);

}  // namespace tamberlyne::chrome::gtk
