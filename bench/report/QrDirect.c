/* The floor of bench (c): 1,000 QR pictures by calling libqrencode directly, as a program
 * without our library would: encode each key (8-bit, level H, smallest version, as the module
 * asks of Make) and write it as a 1-bit BMP (3 px modules, 3-module quiet zone), the bytes Make
 * writes, so that the two sides' files compare equal. Prints the milliseconds of the loop alone.
 *   usage: bench_qr_direct KEYS.txt OUTDIR */
#include <qrencode.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static void le16(unsigned char *p, unsigned v) { p[0] = v & 255; p[1] = (v >> 8) & 255; }
static void le32(unsigned char *p, unsigned v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (v >> (8 * i)) & 255;
}

/* A 1-bit bitmap (rows bottom-up, padded to four bytes, palette black then white, 96 dpi):
 * the smallest honest form of the picture, and the one Make writes. Each module row is built
 * once and copied `scale` times. */
static int write_bmp(const char *path, const QRcode *qr, int scale, int margin)
{
    const int n = qr->width, side = (n + 2 * margin) * scale;
    const int stride = ((side + 31) / 32) * 4;
    const unsigned header = 14 + 40 + 8;
    const unsigned size = header + (unsigned)stride * side;
    unsigned char *buf = calloc(1, size);
    if (!buf)
        return -1;
    buf[0] = 'B', buf[1] = 'M';
    le32(buf + 2, size), le32(buf + 10, header), le32(buf + 14, 40);
    le32(buf + 18, side), le32(buf + 22, side), le16(buf + 26, 1), le16(buf + 28, 1);
    le32(buf + 34, (unsigned)stride * side), le32(buf + 38, 3780), le32(buf + 42, 3780);
    le32(buf + 46, 2);
    buf[58] = buf[59] = buf[60] = 255;
    unsigned char *px = buf + header;
    memset(px, 0xff, (size_t)stride * side);
    for (int y = 0; y < n; y++) {
        unsigned char *first = px + (size_t)(side - 1 - (y + margin) * scale) * stride;
        for (int x = 0; x < n; x++) {
            if (!(qr->data[y * n + x] & 1))
                continue;
            for (int dx = 0; dx < scale; dx++) {
                const int b = (x + margin) * scale + dx;
                first[b >> 3] &= (unsigned char)~(0x80 >> (b & 7));
            }
        }
        for (int dy = 1; dy < scale; dy++)
            memcpy(first - (size_t)dy * stride, first, (size_t)stride);
    }
    FILE *f = fopen(path, "wb");
    int ok = f && fwrite(buf, 1, size, f) == size;
    if (f)
        ok = (fclose(f) == 0) && ok;
    free(buf);
    return ok ? 0 : -1;
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    FILE *in = fopen(argv[1], "r");
    if (!in)
        return 1;
    static char keys[1000][64];
    int count = 0;
    while (count < 1000 && fgets(keys[count], sizeof keys[count], in)) {
        keys[count][strcspn(keys[count], "\r\n")] = 0;
        if (*keys[count])
            count++;
    }
    fclose(in);
    char path[4096];
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (int i = 0; i < count; i++) {
        QRcode *qr = QRcode_encodeString8bit(keys[i], 0, QR_ECLEVEL_H);
        if (!qr)
            return 1;
        snprintf(path, sizeof path, "%.3900s/%.63s.bmp", argv[2], keys[i]);
        if (write_bmp(path, qr, 3, 3))
            return 1;
        QRcode_free(qr);
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    printf("%.3f\n", (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6);
    return 0;
}
