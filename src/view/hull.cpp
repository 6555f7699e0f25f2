#include "hull.h"

#include <algorithm>
#include <vector>

namespace {

struct TEdge {
    int16_t A;
    int16_t B;
    std::size_t First;  // the members outside A -> B, in list order, are Outside[First, Last)
    std::size_t Last;
};

// Quickhull refinement from a to b. Only the members outside an edge can lie outside the edges
// that refine it, so each edge keeps, in list order, just the members outside it: the choices,
// ties included, are those of a scan over the whole list. The edges wait on an explicit stack
// in the order a recursive refinement would visit them; their member lists are stacked in the
// same order in one buffer.
class THullTracer {
public:
    THullTracer(std::span<const TGraphPoint> points, TDrawingSurface& canvas) : Points_(points), Canvas_(canvas) {}

    void Trace(std::span<const int16_t> list, int16_t a, int16_t b)
    {
        if (a == b)
            return;
        Outside_.clear();
        CollectFromList(list, a, b);
        Stack_.push_back({a, b, 0, Outside_.size()});
        while (!Stack_.empty()) {
            const TEdge edge = Stack_.back();
            Stack_.pop_back();
            Refine(edge);
        }
    }

private:
    // Which members lie outside an edge follows no pattern a branch predictor could learn: each
    // member is written at the end and the end moves past it when it is outside.
    void CollectFromList(std::span<const int16_t> list, int16_t a, int16_t b)
    {
        const TGraphPoint pa = Points_[static_cast<std::size_t>(a)];
        const TGraphPoint pb = Points_[static_cast<std::size_t>(b)];
        std::size_t end = Outside_.size();
        Outside_.resize(end + list.size());
        int16_t* const out = Outside_.data();
        for (const int16_t k : list) {
            out[end] = k;
            end += EdgeNumerator(pa, pb, Points_[static_cast<std::size_t>(k)]) > 0 ? 1 : 0;
        }
        Outside_.resize(end);
    }

    // Appends the members of Outside_[first, last) that lie outside a -> b.
    void CollectFromOutside(std::size_t first, std::size_t last, int16_t a, int16_t b)
    {
        const TGraphPoint pa = Points_[static_cast<std::size_t>(a)];
        const TGraphPoint pb = Points_[static_cast<std::size_t>(b)];
        std::size_t end = Outside_.size();
        Outside_.resize(end + (last - first));
        int16_t* const out = Outside_.data();
        for (std::size_t k = first; k < last; ++k) {
            const int16_t member = out[k];
            out[end] = member;
            end += EdgeNumerator(pa, pb, Points_[static_cast<std::size_t>(member)]) > 0 ? 1 : 0;
        }
        Outside_.resize(end);
    }

    void Refine(const TEdge& edge)
    {
        if (edge.First == edge.Last) {
            const TGraphPoint pa = Points_[static_cast<std::size_t>(edge.A)];
            Canvas_.LineTo(pa.x, pa.y);
            return;
        }
        const TGraphPoint pa = Points_[static_cast<std::size_t>(edge.A)];
        const TGraphPoint pb = Points_[static_cast<std::size_t>(edge.B)];
        int16_t chosen = Outside_[edge.First];
        int64_t best = 0;
        for (std::size_t k = edge.First; k < edge.Last; ++k) {
            const int64_t n = EdgeNumerator(pa, pb, Points_[static_cast<std::size_t>(Outside_[k])]);
            if (n > best) {
                best = n;
                chosen = Outside_[k];
            }
        }
        // This edge's list sits at the top of the buffer: collect both halves after it, then
        // move them down over it.
        const std::size_t end = Outside_.size();
        CollectFromOutside(edge.First, edge.Last, chosen, edge.B);
        const std::size_t secondSize = Outside_.size() - end;
        CollectFromOutside(edge.First, edge.Last, edge.A, chosen);
        const std::size_t firstSize = Outside_.size() - end - secondSize;
        std::copy(Outside_.begin() + static_cast<long>(end), Outside_.end(),
                  Outside_.begin() + static_cast<long>(edge.First));
        Outside_.resize(edge.First + secondSize + firstSize);
        Stack_.push_back({chosen, edge.B, edge.First, edge.First + secondSize});
        Stack_.push_back({edge.A, chosen, edge.First + secondSize, Outside_.size()});
    }

    std::span<const TGraphPoint> Points_;
    TDrawingSurface& Canvas_;
    std::vector<int16_t> Outside_;
    std::vector<TEdge> Stack_;
};

}  // namespace

TPointToLine PointToLine(TGraphPoint a, TGraphPoint b, TGraphPoint c)
{
    // 32-bit arithmetic, wrapping like the original rule once a cluster spans more than 32767
    const auto l2 = static_cast<int32_t>((int64_t{b.x} - a.x) * (b.x - a.x) + (int64_t{b.y} - a.y) * (b.y - a.y));
    const auto numerator = static_cast<int32_t>(EdgeNumerator(a, b, c));
    const float s = static_cast<float>(static_cast<double>(numerator) / l2);
    const float d = static_cast<float>(static_cast<double>(l2) * s);
    return {s, d};
}

void DrawHull(std::span<const TGraphPoint> points, std::span<const int16_t> list, TDrawingSurface& canvas)
{
    if (list.size() < 3)
        return;
    int16_t top = list[0], bottom = list[0], right = list[0], left = list[0];
    for (const int16_t k : list) {
        const TGraphPoint p = points[static_cast<std::size_t>(k)];
        if (p.y > points[static_cast<std::size_t>(bottom)].y)
            bottom = k;
        if (p.y < points[static_cast<std::size_t>(top)].y)
            top = k;
        if (p.x > points[static_cast<std::size_t>(right)].x)
            right = k;
        if (p.x < points[static_cast<std::size_t>(left)].x)
            left = k;
    }
    const TGraphPoint start = points[static_cast<std::size_t>(top)];
    canvas.MoveTo(start.x, start.y);
    THullTracer tracer(points, canvas);
    tracer.Trace(list, top, right);
    tracer.Trace(list, right, bottom);
    tracer.Trace(list, bottom, left);
    tracer.Trace(list, left, top);
    canvas.LineTo(start.x, start.y);
}

void DrawHulls(std::span<const TGraphPoint> points, std::span<const uint8_t> row, int clusters,
               const std::array<TColor, PaletteSize>& colors, TDrawingSurface& canvas)
{
    if (row.empty())
        return;
    // Members of every cluster, bucketed in one pass, each bucket in ascending point order.
    std::vector<int> counts(static_cast<std::size_t>(clusters) + 1, 0);
    for (const uint8_t c : row)
        if (c < clusters)
            ++counts[c + 1u];
    for (std::size_t c = 1; c < counts.size(); ++c)
        counts[c] += counts[c - 1];
    std::vector<int16_t> members(static_cast<std::size_t>(counts.back()));
    std::vector<int> fill(counts.begin(), counts.end() - 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        if (row[j] < clusters)
            members[static_cast<std::size_t>(fill[row[j]]++)] = static_cast<int16_t>(j);
    for (int c = 0; c < clusters; ++c) {
        const std::span<const int16_t> list(members.data() + counts[static_cast<std::size_t>(c)],
                                            members.data() + counts[static_cast<std::size_t>(c) + 1]);
        if (list.size() < 3)
            continue;
        canvas.Pen.Color = colors[static_cast<std::size_t>(c % PaletteSize)];
        DrawHull(points, list, canvas);
    }
}
