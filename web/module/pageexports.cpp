// The functions the web page calls. Each takes the session it made with tx_open; texts go in as
// a pointer and a length in the module's memory and come out through tx_text and tx_text_length.

#include "pagesession.h"

#include <cstdlib>
#include <memory>
#include <string>

#define TX_EXPORT(name) extern "C" __attribute__((export_name(#name)))

TX_EXPORT(tx_alloc) void* TxAlloc(uint32_t size)
{
    return std::malloc(size ? size : 1);
}

TX_EXPORT(tx_free) void TxFree(void* bytes)
{
    std::free(bytes);
}

TX_EXPORT(tx_open) TPageSession* TxOpen()
{
    return std::make_unique<TPageSession>().release();
}

TX_EXPORT(tx_close) void TxClose(TPageSession* session)
{
    std::unique_ptr<TPageSession> owned(session);
}

// 1 when the file at path was read, 0 with the message in tx_text.
TX_EXPORT(tx_load) int TxLoad(TPageSession* session, const char* path, uint32_t length)
{
    return session->Load(std::string(path, length)) ? 1 : 0;
}

TX_EXPORT(tx_set_truth) int TxSetTruth(TPageSession* session, const char* text, uint32_t length)
{
    return session->SetTruth(std::string(text, length)) ? 1 : 0;
}

// 1 with the summary's JSON in tx_text, 0 with the reason.
TX_EXPORT(tx_measure) int TxMeasure(TPageSession* session)
{
    return session->Measure() ? 1 : 0;
}

TX_EXPORT(tx_points) int32_t TxPoints(TPageSession* session)
{
    return session->State().NPoints;
}

TX_EXPORT(tx_runs) int32_t TxRuns(TPageSession* session)
{
    return session->State().NClusterings;
}

// The runs' progress, told to the page: false from the page stops the batch.
extern "C" __attribute__((import_module("tremalux"), import_name("progress"))) int TxProgressImport(int done,
                                                                                                    int total);

// 1 when the points file at path was read, 0 with the reason in tx_text.
TX_EXPORT(tx_load_points) int TxLoadPoints(TPageSession* session, const char* path, uint32_t length)
{
    return session->LoadPoints(std::string(path, length)) ? 1 : 0;
}

TX_EXPORT(tx_points_read) int32_t TxPointsRead(TPageSession* session)
{
    return session->PointsRead();
}

// Runs a batch on the points read (init: 0 random, 1 k-means++, 3 maxmin; swaps < 0 for Lloyd's
// iterations alone); 1 with the clustering file in tx_batch, 0 with the reason in tx_text.
TX_EXPORT(tx_make_batch)
int TxMakeBatch(TPageSession* session, int32_t k, int32_t runs, int32_t init, int32_t swaps, uint64_t seed)
{
    if (init != static_cast<int32_t>(TInit::Random) && init != static_cast<int32_t>(TInit::KMeansPlusPlus) &&
        init != static_cast<int32_t>(TInit::Maxmin))
        init = static_cast<int32_t>(TInit::Random);
    const TBatchOptions options{.K = k,
                                .Runs = runs,
                                .Init = static_cast<TInit>(init),
                                .Swap = swaps >= 0,
                                .Swaps = swaps < 0 ? 0 : swaps,
                                .Seed = seed,
                                .Workers = 1};
    return session->MakeBatch(options, [](int done, int total) { return TxProgressImport(done, total) != 0; }) ? 1 : 0;
}

TX_EXPORT(tx_batch) const uint8_t* TxBatch(TPageSession* session)
{
    return session->Batch().data();
}

TX_EXPORT(tx_batch_length) uint32_t TxBatchLength(TPageSession* session)
{
    return static_cast<uint32_t>(session->Batch().size());
}

// Draws run index (from 0); the caption is then in tx_text.
TX_EXPORT(tx_draw) void TxDraw(TPageSession* session, int32_t index, uint32_t switches)
{
    session->Draw(index, switches);
}

// The last frame's pixels as the canvas stores them (0xFFRRGGBB), row by row: the field's 600
// rows, then the strip's when one is drawn.
TX_EXPORT(tx_frame) const uint32_t* TxFrame(TPageSession* session)
{
    return session->Frame().Pixels.data();
}

TX_EXPORT(tx_frame_height) int32_t TxFrameHeight(TPageSession* session)
{
    return session->Frame().Height;
}

// The caption of run index (from 0) in tx_text, one line a line; empty before tx_measure.
TX_EXPORT(tx_caption) void TxCaption(TPageSession* session, int32_t index)
{
    session->Caption(index);
}

TX_EXPORT(tx_text) const char* TxText(TPageSession* session)
{
    return session->Text().data();
}

TX_EXPORT(tx_text_length) uint32_t TxTextLength(TPageSession* session)
{
    return static_cast<uint32_t>(session->Text().size());
}
