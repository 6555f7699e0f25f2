// Compiled as a file of one of the plain-C++ rooms would be: it must build without Qt and must
// not build with it.
#include <cstdint>
#ifdef TREMALUX_PROBE_QT
#include <QtCore/QObject>
#endif

int ProbeValue()
{
    return INT32_C(1);
}
