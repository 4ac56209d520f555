/* libMakeQRBarcode: writes a Windows bitmap (.bmp) of the QR code of a text.
 *
 * int Make(const char *text, int length, int moduleSize, int level, int version,
 *          const char *path, int quietZone);
 *
 *   text, length  the bytes to encode (length bytes; text need not end in a zero byte).
 *                 Text that is not plain ASCII is taken as UTF-8 and marked so in the code
 *                 (ECI 26), so that scanners read Chinese text back as it was.
 *   moduleSize    pixels per module of the code, 1 to 32 (the module passes 3).
 *   level         error correction: 0 = L (7 %), 1 = M (15 %), 2 = Q (25 %), 3 = H (30 %)
 *                 (the module passes 3: a label stays readable when scuffed).
 *   version       the smallest symbol version to use, 1 to 40 (a larger one is taken when
 *                 the text needs it), or 0 for the smallest that holds the text (the module
 *                 passes 0).
 *   path          the bitmap file to write (replaced when it exists).
 *   quietZone     white border around the code, in modules, 0 to 16 (the module passes 3; the
 *                 white of the label around the picture adds to it).
 *
 * The bitmap is 1 bit per pixel, black on white, square. Returns 0 when the file was written,
 * MAKEQR_BAD_ARGUMENT for arguments out of range, MAKEQR_ENCODE_FAILED when the text does not
 * fit any version, MAKEQR_WRITE_FAILED when the file could not be written.
 */
#ifndef MAKEQRBARCODE_H
#define MAKEQRBARCODE_H

#ifdef __cplusplus
extern "C" {
#endif

#define MAKEQR_OK 0
#define MAKEQR_BAD_ARGUMENT 1
#define MAKEQR_ENCODE_FAILED 2
#define MAKEQR_WRITE_FAILED 3

typedef int (*MakeQRBarcodeFn)(const char *text, int length, int moduleSize, int level, int version,
                               const char *path, int quietZone);

__attribute__((visibility("default"))) int Make(const char *text, int length, int moduleSize,
                                                int level, int version, const char *path,
                                                int quietZone);

#ifdef __cplusplus
}
#endif

#endif
