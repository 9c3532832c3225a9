/*
 * Takes the plain blit when the two low bits are 0, so 4 turns count as none.
 */
#include "draw/Sprite.h"

#include "draw/Image.h"

namespace overseer {

void Sprite::draw(DrawingContextInterface& context) const {
    if (image_ == nullptr) return;
    if ((quarterTurns_ & 3) == 0)
        image_->blit(context, x_, y_);
    else
        image_->blitRotated(context, x_, y_, quarterTurns_);
}

}  // namespace overseer
