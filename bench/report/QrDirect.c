/* The floor of bench (c): 1,000 QR pictures by calling libqrencode directly, as a program
 * without our library would: encode each key (8-bit, level H, smallest version, as the module
 * asks of Make) and write it as a 24-bit BMP (3 px modules, 3-module quiet zone), the form of
 * the peers' qr_bmp.c. Prints the milliseconds of the loop alone.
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

static int write_bmp(const char *path, const QRcode *qr, int scale, int margin)
{
    const int n = qr->width, side = (n + 2 * margin) * scale;
    const int stride = (side * 3 + 3) & ~3;
    const unsigned size = 54 + (unsigned)stride * side;
    unsigned char hdr[54] = {'B', 'M'};
    le32(hdr + 2, size), le32(hdr + 10, 54), le32(hdr + 14, 40);
    le32(hdr + 18, side), le32(hdr + 22, side), le16(hdr + 26, 1), le16(hdr + 28, 24);
    le32(hdr + 34, (unsigned)stride * side), le32(hdr + 38, 2835), le32(hdr + 42, 2835);
    unsigned char *buf = malloc(size);
    if (!buf)
        return -1;
    memcpy(buf, hdr, 54);
    unsigned char *px = buf + 54;
    memset(px, 255, (size_t)stride * side);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            if (!(qr->data[y * n + x] & 1))
                continue;
            for (int dy = 0; dy < scale; dy++) {
                int row = side - 1 - ((y + margin) * scale + dy);
                memset(px + (size_t)row * stride + (size_t)(x + margin) * scale * 3, 0,
                       (size_t)scale * 3);
            }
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
