#pragma once

// Bytes as one gzip member (RFC 1952), as a browser's DecompressionStream("gzip") reads them.

#include <QByteArray>

QByteArray Gzip(const QByteArray& bytes);
