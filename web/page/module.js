// The page's module: the viewer's own C++ compiled to WebAssembly, and calls into it that turn
// its pointers and lengths into JavaScript values. A module that stops (a trap) is replaced by a
// fresh one on the next call to start().
const TxSwitch = { points: 1, lines: 2, centers: 4, hull: 8, mistakes: 16, matched: 32, stability: 64, distinct: 128 };
const TxField = { width: 600, height: 600 };

async function TxGunzip(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

function TxBase64(text) {
  const binary = atob(text.trim());
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

class TxModule {
  // progress(done, total) is told how a batch goes and returns false to stop it.
  constructor(compiled, progress = () => true) { this.compiled = compiled; this.instance = null; this.progress = progress; }

  async start() {
    this.wasi = new TxWasi();
    this.instance = await WebAssembly.instantiate(this.compiled, {
      wasi_snapshot_preview1: this.wasi.imports,
      tremalux: { progress: (done, total) => (this.progress(done, total) ? 1 : 0) },
    });
    this.exports = this.instance.exports;
    this.wasi.memory = this.exports.memory;
    this.exports._initialize();
    this.session = this.exports.tx_open();
  }

  bytes() { return new Uint8Array(this.exports.memory.buffer); }

  withText(text, call) {
    const encoded = new TextEncoder().encode(text);
    const at = this.exports.tx_alloc(encoded.length);
    this.bytes().set(encoded, at);
    try { return call(at, encoded.length); } finally { this.exports.tx_free(at); }
  }

  text() {
    const at = this.exports.tx_text(this.session);
    return new TextDecoder().decode(this.bytes().slice(at, at + this.exports.tx_text_length(this.session)));
  }

  // Reads a clustering file with the viewer's reader: null when read, else its message.
  load(bytes) {
    this.wasi.files.clear();
    this.wasi.files.set('open.bin', bytes);
    const ok = this.withText('/open.bin', (at, length) => this.exports.tx_load(this.session, at, length));
    this.wasi.files.clear();
    return ok ? null : this.text();
  }

  // Reads a points file (text or .npy) for a batch: null when read, else the reason.
  loadPoints(name, bytes) {
    this.wasi.files.clear();
    const file = 'points' + (name.toLowerCase().endsWith('.npy') ? '.npy' : '.txt');
    this.wasi.files.set(file, bytes);
    const ok = this.withText('/' + file, (at, length) => this.exports.tx_load_points(this.session, at, length));
    this.wasi.files.clear();
    return ok ? null : this.text();
  }

  pointsRead() { return this.exports.tx_points_read(this.session); }

  // Runs a batch on the points read: { file } with the clustering file's bytes, or { error }.
  makeBatch({ k, runs, init, swaps, seed }) {
    const ok = this.exports.tx_make_batch(this.session, k, runs, init, swaps, BigInt.asUintN(64, BigInt(seed)));
    if (!ok) return { error: this.text() };
    const at = this.exports.tx_batch(this.session);
    return { file: this.bytes().slice(at, at + this.exports.tx_batch_length(this.session)) };
  }

  setTruth(text) {
    return this.withText(text || '', (at, length) => this.exports.tx_set_truth(this.session, at, length)) ? null : this.text();
  }

  // The summary as parsed JSON with its text, or the reason it cannot be made.
  measure() {
    const ok = this.exports.tx_measure(this.session);
    const text = this.text();
    return ok ? { summary: JSON.parse(text), json: text } : { error: text };
  }

  // The summary's caption of run index, its lines; none before the runs are measured.
  caption(index) {
    this.exports.tx_caption(this.session, index);
    const text = this.text();
    return text ? text.split('\n') : [];
  }

  points() { return this.exports.tx_points(this.session); }
  runs() { return this.exports.tx_runs(this.session); }

  // Draws run index with the switches: the caption, the field's RGBA pixels, and the strip's
  // (null when none).
  draw(index, switches) {
    this.exports.tx_draw(this.session, index, switches);
    const caption = this.text();
    const at = this.exports.tx_frame(this.session);
    const height = this.exports.tx_frame_height(this.session);
    const field = this.rgba(at, TxField.height);
    const strip = height > TxField.height ? this.rgba(at + 4 * TxField.width * TxField.height, height - TxField.height) : null;
    return { caption, field, strip };
  }

  // The canvas's rows of 0xFFRRGGBB pixels as RGBA bytes.
  rgba(at, rows) {
    const count = TxField.width * rows;
    const pixels = new Uint32Array(this.exports.memory.buffer, at, count);
    const out = new Uint32Array(count);
    for (let i = 0; i < count; i++) {
      const p = pixels[i];
      out[i] = 0xff000000 | ((p & 0xff) << 16) | (p & 0xff00) | ((p >>> 16) & 0xff);
    }
    return new Uint8ClampedArray(out.buffer);
  }
}
