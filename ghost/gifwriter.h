// The GIF writer of image exports: Ghostscript has no GIF devices, so a GIF
// export is rendered as a palette BMP (1 or 8 bits per pixel) and encoded
// here, with the BMP's own colours, into a GIF file.
#ifndef GHOST_GIFWRITER_H
#define GHOST_GIFWRITER_H

// Reads the BMP file `bmp_name` and writes it as a GIF into `gif_name`.
// False, with `gif_name` removed, when the BMP is not a palette image this
// writer reads (uncompressed, 1 or 8 bits per pixel; the last error 0) or
// a file fails (the last error the system's). With `stopped`, it is asked
// with `arg` between rows of the encoding (a big image takes seconds), and
// its true ends the writing the same way, `gif_name` removed and the last
// error 0.
bool GSWriteGifFromBmp(const char* bmp_name, const char* gif_name,
                       bool (*stopped)(void* arg) = nullptr, void* arg = nullptr);

#endif
