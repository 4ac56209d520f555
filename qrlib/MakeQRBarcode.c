/*
 * Turns a byte string into a QR code bitmap file: Make checks its arguments, encode builds the
 * symbol with libqrencode in 8-bit mode, and writeBmp draws each dark module as a scale-by-scale
 * black square inside a white quiet zone of a 1-bit BMP.
 */
#include "MakeQRBarcode.h"

#include <qrencode.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Bitmap header fields are little-endian, so the low byte goes first, e.g. 3780 is written as C4
   0E 00 00. */
static void put16(unsigned char *p, unsigned v)
{
    p[0] = (unsigned char)(v & 255);
    p[1] = (unsigned char)((v >> 8) & 255);
}

static void put32(unsigned char *p, unsigned v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (unsigned char)((v >> (8 * i)) & 255);
}

static QRcode *encode(const char *text, int length, QRecLevel level, int version)
{
    /* Only text with a byte of 0x80 or above gets the ECI header, so plain ASCII symbols carry no
       extra header. */
    int ascii = 1;
    for (int i = 0; i < length; i++)
        if ((unsigned char)text[i] >= 0x80)
            ascii = 0;
    QRinput *input = QRinput_new2(version, level);
    if (!input)
        return NULL;
    QRcode *code = NULL;
    /* ECI 26 says "UTF-8"; without it readers guess a code page for the bytes. */
    if ((ascii || QRinput_appendECIheader(input, 26) == 0) &&
        QRinput_append(input, QR_MODE_8, length, (const unsigned char *)text) == 0)
        code = QRcode_encodeInput(input);
    QRinput_free(input);
    return code;
}

/* A 1-bit bitmap, rows bottom-up and padded to four bytes; palette 0 black, 1 white. */
static int writeBmp(const char *path, const QRcode *code, int scale, int margin)
{
    const int n = code->width;
    const int side = (n + 2 * margin) * scale;
    /* Each BMP row is padded to a multiple of four bytes: a side of 87 pixels needs 11 bytes and
       takes 12. */
    const int stride = ((side + 31) / 32) * 4;
    const unsigned headerSize = 14 + 40 + 8;
    const unsigned size = headerSize + (unsigned)stride * (unsigned)side;
    unsigned char *buf = calloc(1, size);
    if (!buf)
        return MAKEQR_WRITE_FAILED;
    buf[0] = 'B';
    buf[1] = 'M';
    put32(buf + 2, size);
    put32(buf + 10, headerSize);
    put32(buf + 14, 40);
    put32(buf + 18, (unsigned)side);
    put32(buf + 22, (unsigned)side);
    put16(buf + 26, 1);
    put16(buf + 28, 1);
    put32(buf + 34, (unsigned)stride * (unsigned)side);
    put32(buf + 38, 3780); /* 96 dpi */
    put32(buf + 42, 3780);
    put32(buf + 46, 2);
    /* palette: black, then white */
    buf[54 + 4] = buf[54 + 5] = buf[54 + 6] = 255;
    unsigned char *pixels = buf + headerSize;
    /* Every pixel starts as palette index 1, white; dark modules later clear their bits to index
       0. */
    memset(pixels, 0xff, (size_t)stride * (size_t)side);
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            if (!(code->data[y * n + x] & 1))
                continue;
            for (int dy = 0; dy < scale; dy++) {
                /* Rows run bottom-up, so module row y starts at pixel row side-1-(y+margin)*scale;
                   with side 87, margin 3 and scale 3, module row 0 starts at row 77. */
                unsigned char *row =
                    pixels + (size_t)(side - 1 - ((y + margin) * scale + dy)) * stride;
                for (int dx = 0; dx < scale; dx++) {
                    const int px = (x + margin) * scale + dx;
                    /* The leftmost pixel is the high bit of its byte, so pixel 10 clears bit 0x20
                       of byte 1. */
                    row[px >> 3] &= (unsigned char)~(0x80 >> (px & 7));
                }
            }
        }
    }
    FILE *f = fopen(path, "wb");
    int ok = f && fwrite(buf, 1, size, f) == size;
    if (f)
        ok = fclose(f) == 0 && ok;
    free(buf);
    /* A partly written file is removed, so a failure leaves no broken bitmap behind. */
    if (!ok) {
        remove(path);
        return MAKEQR_WRITE_FAILED;
    }
    return MAKEQR_OK;
}

int Make(const char *text, int length, int moduleSize, int level, int version, const char *path,
         int quietZone)
{
    if (!text || length <= 0 || !path || !*path || moduleSize < 1 || moduleSize > 32 || level < 0 ||
        level > 3 || version < 0 || version > 40 || quietZone < 0 || quietZone > 16)
        return MAKEQR_BAD_ARGUMENT;
    static const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    QRcode *code = encode(text, length, levels[level], version);
    if (!code)
        return MAKEQR_ENCODE_FAILED;
    const int result = writeBmp(path, code, moduleSize, quietZone);
    QRcode_free(code);
    return result;
}
