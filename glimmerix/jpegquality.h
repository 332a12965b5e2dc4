#ifndef GLIMMERIX_JPEGQUALITY_H
#define GLIMMERIX_JPEGQUALITY_H

#include <QByteArray>

// The quality a JPEG file was written at, estimated from its quantisation tables
// (its DQT segments), as GIMP and ImageMagick estimate it: the tables are compared
// with the standard tables of the IJG encoder scaled for every quality from 1 to
// 100, and the closest quality is taken. A file written by the IJG encoder (libjpeg,
// and so QImageWriter) gives the very quality it was written at.
namespace jpegquality {

// The quality, 1 to 100, or -1 when the bytes are no JPEG or hold no
// quantisation table before the image data. The bytes may be anything: every
// length is checked against what is there.
int estimate(const QByteArray &fileBytes);

} // namespace jpegquality

#endif
