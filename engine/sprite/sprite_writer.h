#pragma once
// Writes sprite files: the sample data and the tests make theirs with it.
// The sprite's animations carry their pictures. The geometry blocks come
// first and each records where its picture block starts, which is known
// only once the picture blocks are written: the writer emits the geometry
// blocks, then the picture blocks while noting each position, then goes
// back and writes the geometry blocks again with the positions filled in
// (their length does not change). The stream's file must therefore be
// able to seek.
//
// Rectangles with left >= right or top >= bottom are stored as four
// zeros; a picture of negative width or height, like a missing one, is
// stored as an absent layer; pictures are stored without their own
// palette (the layer palette supplies the colours).

class BOStream;
class Sprite;
class SpriteAnimation;

// True when the stream is good afterwards. A sprite the reader would refuse
// (more records, steps in a record or directions in an animation than an
// entity can index) is refused with a warning and the fail bit, nothing
// written.
bool writeSpriteFile(BOStream& stream, const Sprite& sprite);
// One "<spranim>" block, with the image offset the animation holds; an
// animation of more directions than the reader takes is refused the same way.
void writeSpriteAnimation(BOStream& stream, const SpriteAnimation& animation);
// One "<spranim_img>" block.
void writeSpriteImages(BOStream& stream, const SpriteAnimation& animation);
