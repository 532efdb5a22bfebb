// Scales the program's icon to one of the sizes of the desktop's icon theme,
// at build time.
//
//   zv-scale-icon SOURCE.png SIZE OUT.png
//
// The icon is drawn once, large; smaller sizes are averaged down from it
// rather than drawn again, so every size shows the same picture.
#include <QImage>
#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: zv-scale-icon SOURCE.png SIZE OUT.png\n", stderr);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    bool ok = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&ok);
    QImage image(source);
    if (!ok || size < 1 || image.isNull() || image.width() != image.height() ||
        image.width() < size) {
        std::fprintf(stderr, "zv-scale-icon: cannot make a %s px icon from %s\n", argv[2], argv[1]);
        return 1;
    }
    // Eight bits a channel are all an icon theme's PNGs need.
    image = image.convertToFormat(QImage::Format_ARGB32)
                .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!image.save(out, "PNG")) {
        std::fprintf(stderr, "zv-scale-icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
