#pragma once

// A point of the data before it is mapped into the field: what the text readers give and what
// k-means works on.

struct TPointF {
    double x = 0;
    double y = 0;
};
