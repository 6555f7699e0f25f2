// The page: one clustering file at a time drawn by the module, stepped, played and measured.
'use strict';

// The page's whole script, for the worker that runs batches.
const TxScriptText = typeof document !== 'undefined' ? document.currentScript.textContent : '';
// Names of points files; any other file is tried as a clustering file first.
const TxPointsSuffixes = ['.txt', '.csv', '.npy', '.xy', '.dat', '.tsv'];
const TxStartNames = { 0: 'random', 1: 'kmeans++', 3: 'maxmin' };

const TxTotals = [
  ['runs', 'Runs'], ['distinct_solutions', 'Distinct solutions'], ['best_sse', 'Best SSE'], ['best_run', 'Best run'],
  ['best_found', 'Runs in the best group'], ['mean_ci', 'Mean CI'], ['success_rate', 'Success rate (CI = 0)'],
  ['mean_ari', 'Mean ARI'], ['pairwise_ari', 'Pairwise ARI'], ['pairs', 'Pairs of runs'],
  ['unstable_points', 'Unstable points'], ['unstable_share', 'Unstable share'],
];
const TxMarkIds = { points: 'mark-points', lines: 'mark-lines', centers: 'mark-centers', hull: 'mark-hull', mistakes: 'mark-mistakes' };

class TxPage {
  constructor(module, data) {
    this.module = module;
    this.data = data;
    this.current = 0;
    this.summary = null;
    this.sort = { key: 'run', ascending: true };
    this.timer = null;
    this.timings = {};
    this.entries = data.files.map((file) => ({ name: file.name, load: () => TxUnpackEntry(file) }));
    this.points = null;
    this.worker = null;
    this.batch = null;
    this.$ = (id) => document.getElementById(id);
    this.field = this.$('field').getContext('2d');
    this.strip = this.$('strip').getContext('2d');
  }

  switches() {
    let bits = 0;
    for (const [name, id] of Object.entries(TxMarkIds)) if (this.$(id).checked) bits |= TxSwitch[name];
    if (this.$('matched').checked) bits |= TxSwitch.matched;
    if (this.$('stability').checked) bits |= TxSwitch.stability;
    if (this.$('palette').value === 'distinct') bits |= TxSwitch.distinct;
    return bits;
  }

  message(text) {
    this.$('message').textContent = text || '';
    this.$('message').hidden = !text;
  }

  // Calls the module; a module that stops is reported and replaced, and the page goes on empty.
  async guarded(call) {
    try {
      return await call();
    } catch (error) {
      if (!(error instanceof WebAssembly.RuntimeError)) throw error;
      this.message('The page\'s program stopped (' + error.message + '). Open the file again.');
      await this.module.start();
      this.summary = null;
      this.showEmpty();
      return undefined;
    }
  }

  showEmpty() {
    this.$('caption').textContent = '';
    this.$('run-caption').replaceChildren();
    this.$('run-caption').hidden = true;
    this.field.fillStyle = '#fff';
    this.field.fillRect(0, 0, TxField.width, TxField.height);
    this.$('strip').hidden = true;
    this.$('runs').tBodies[0].replaceChildren();
    this.rowOf = [];
    this.currentRow = null;
    this.$('totals').tBodies[0].replaceChildren();
    this.$('reference').textContent = '';
  }

  draw() {
    const runs = this.module.runs();
    if (runs === 0) return;
    const started = performance.now();
    const { caption, field, strip } = this.module.draw(this.current, this.switches());
    this.field.putImageData(new ImageData(field, TxField.width, TxField.height), 0, 0);
    this.$('strip').hidden = !strip;
    if (strip) this.strip.putImageData(new ImageData(strip, TxField.width, strip.length / 4 / TxField.width), 0, 0);
    this.$('caption').textContent = caption;
    this.showRunCaption();
    document.title = this.name + ' \u2013' + caption;
    this.markCurrentRow();
    this.timings.lastDraw = performance.now() - started;
  }

  // Under the drawing when the Caption switch is on: the lines the tools write beneath a picture
  // of this run, from the same code; none until the runs are measured.
  showRunCaption() {
    const lines = this.$('caption-switch').checked && this.summary ? this.module.caption(this.current) : [];
    this.$('run-caption').replaceChildren(...lines.map((line) => Object.assign(document.createElement('div'), { textContent: line })));
    this.$('run-caption').hidden = lines.length === 0;
  }

  markCurrentRow() {
    this.currentRow?.classList.remove('current');
    this.currentRow = this.rowOf?.[this.current] ?? null;
    this.currentRow?.classList.add('current');
  }

  show(index) {
    const runs = this.module.runs();
    if (runs === 0) return;
    this.current = ((index % runs) + runs) % runs;
    this.draw();
    this.currentRow?.scrollIntoView({ block: 'nearest' });
  }

  // Opens the bytes of a clustering file; truth is the text of a labels file, or ''.
  async open(name, bytes, truth) {
    this.pause();
    this.busy = true;
    this.name = name;
    this.message('');
    const started = performance.now();
    await this.guarded(async () => {
      const failure = this.module.load(bytes);
      if (failure !== null) {
        this.summary = null;
        this.showEmpty();
        this.message(name + ': ' + failure);
        return;
      }
      this.current = 0;
      this.showEmpty();
      this.draw();
      this.timings.firstPicture = performance.now() - started;
      this.timings.firstPictureAt ??= performance.now();
      if (truth) {
        const refused = this.module.setTruth(truth);
        if (refused !== null) this.message(refused);
      }
      await new Promise((resolve) => setTimeout(resolve, 0));
      const measuring = performance.now();
      const result = this.module.measure();
      this.timings.measure = performance.now() - measuring;
      if (result.error) {
        this.message(result.error);
        return;
      }
      this.summary = result.summary;
      this.summaryJson = result.json;
      this.showFigures();
      this.draw();
    });
    this.timings.opened = performance.now() - started;
    this.busy = false;
  }

  showFigures() {
    const reference = this.summary.reference;
    this.$('reference').textContent = reference.kind === 'truth' ? 'Compared with the truth.' :
      'Compared with run ' + reference.run + ' (' + reference.kind + ').';
    const totals = this.$('totals').tBodies[0];
    totals.replaceChildren();
    for (const [key, label] of TxTotals) {
      const value = this.summary.totals[key];
      if (value === undefined || value === null) continue;
      const row = totals.insertRow();
      row.insertCell().textContent = label;
      row.insertCell().textContent = String(value) + (key === 'pairs' && this.summary.totals.pairs_sampled ? ' (a sample)' : '');
      row.dataset.key = key;
    }
    this.showRuns();
  }

  showRuns() {
    const { key, ascending } = this.sort;
    const rows = this.summary.runs.slice().sort((a, b) => (a[key] - b[key]) * (ascending ? 1 : -1) || a.run - b.run);
    // One text for the whole body: tens of thousands of rows are made in one parse. The cells
    // hold numbers only.
    const body = document.createElement('tbody');
    body.innerHTML = rows.map((run) => `<tr data-index="${run.run - 1}">` +
      ['run', 'clusters', 'sse', 'group', 'ci', 'ari'].map((name) => `<td>${Number(run[name])}</td>`).join('') + '</tr>').join('');
    this.$('runs').replaceChild(body, this.$('runs').tBodies[0]);
    this.rowOf = [];
    for (const row of body.rows) this.rowOf[Number(row.dataset.index)] = row;
    this.currentRow = null;
    this.markCurrentRow();
    for (const th of this.$('runs').tHead.rows[0].cells)
      th.setAttribute('aria-sort', th.dataset.key === key ? (ascending ? 'ascending' : 'descending') : 'none');
  }

  play() {
    if (this.timer !== null) return this.pause();
    const runs = this.module.runs();
    if (runs === 0) return;
    if (this.current === runs - 1) this.show(0);
    this.$('play').textContent = 'Pause';
    this.timer = setInterval(() => {
      if (this.current >= this.module.runs() - 1) return this.pause();
      this.show(this.current + 1);
    }, 1000 / Number(this.$('speed').value));
  }

  pause() {
    if (this.timer === null) return;
    clearInterval(this.timer);
    this.timer = null;
    this.$('play').textContent = 'Play';
  }

  // A dropped or chosen file: points for a batch by its name, else a clustering file; a file
  // of neither kind gets the clustering file reader's message.
  async openDropped(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const lower = file.name.toLowerCase();
    if (TxPointsSuffixes.some((suffix) => lower.endsWith(suffix))) return this.openPoints(file.name, bytes);
    await this.open(file.name, bytes, '');
  }

  async openPoints(name, bytes) {
    this.pause();
    this.message('');
    const refused = await this.guarded(async () => this.module.loadPoints(name, bytes));
    if (refused === undefined) return;
    if (refused !== null) {
      this.points = null;
      this.message(name + ': ' + refused);
    } else {
      this.points = { name, bytes };
      this.$('points-info').textContent = `${this.module.pointsRead()} points from ${name}: choose the options and run k-means.`;
    }
    this.$('run-kmeans').disabled = this.points === null;
  }

  async openEntry(index) {
    const entry = this.entries[index];
    const { bytes, truth } = await entry.load();
    await this.open(entry.name, bytes, truth);
    this.$('file').value = String(index);
  }

  showEntries() {
    const choice = this.$('file');
    choice.replaceChildren(...this.entries.map((entry, index) => new Option(entry.name, String(index))));
    this.$('file-choice').hidden = this.entries.length < 2;
  }

  batchOptions() {
    const number = (id) => Number(this.$(id).value);
    return {
      k: number('k'), runs: number('runs-count'), init: number('start'),
      swaps: this.$('method').value === 'swap' ? number('swaps') : -1, seed: number('seed'),
    };
  }

  // Runs the batch in a worker: progress shown, the page responsive, Cancel ends the worker.
  runBatch() {
    if (!this.points || this.worker) return;
    const options = this.batchOptions();
    const name = `${this.points.name.replace(/\.[^.]*$/, '')}-k${options.k}-${TxStartNames[options.init]}` +
      (options.swaps >= 0 ? `-swap${options.swaps}` : '') + `-seed${options.seed}.bin`;
    const url = URL.createObjectURL(new Blob([TxScriptText], { type: 'text/javascript' }));
    this.worker = new Worker(url);
    URL.revokeObjectURL(url);
    const progress = this.$('batch-progress');
    progress.value = 0;
    progress.max = options.runs;
    progress.hidden = false;
    this.$('cancel').hidden = false;
    this.$('run-kmeans').disabled = true;
    this.message('');
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.endBatch();
      this.message('The batch could not run: ' + (event.message || 'the worker failed') + '.');
    };
    this.worker.onmessage = async ({ data }) => {
      if (data.progress) {
        [progress.value, progress.max] = data.progress;
        this.$('batch-status').textContent = `${data.progress[0]} / ${data.progress[1]} runs`;
        return;
      }
      this.endBatch();
      if (data.error) return this.message(data.error);
      this.timings.batch = data.milliseconds;
      this.$('batch-status').textContent = `${options.runs} runs in ${(data.milliseconds / 1000).toFixed(2)} s`;
      this.batch = { name, bytes: data.file };
      this.$('download').disabled = false;
      this.entries.push({ name, load: async () => ({ bytes: data.file, truth: '' }) });
      this.showEntries();
      await this.openEntry(this.entries.length - 1);
    };
    this.worker.postMessage({ compiled: this.module.compiled, name: this.points.name, bytes: this.points.bytes, options });
  }

  endBatch() {
    this.worker?.terminate();
    this.worker = null;
    this.$('batch-progress').hidden = true;
    this.$('cancel').hidden = true;
    this.$('run-kmeans').disabled = this.points === null;
  }

  cancelBatch() {
    if (!this.worker) return;
    this.endBatch();
    this.$('batch-status').textContent = 'Cancelled.';
  }

  download() {
    if (!this.batch) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([this.batch.bytes], { type: 'application/octet-stream' }));
    link.download = this.batch.name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  }

  wire() {
    this.$('previous').onclick = () => this.show(this.current - 1);
    this.$('next').onclick = () => this.show(this.current + 1);
    this.$('play').onclick = () => this.play();
    this.$('speed').onchange = () => { if (this.timer !== null) { this.pause(); this.play(); } };
    for (const id of [...Object.values(TxMarkIds), 'matched', 'stability', 'palette']) this.$(id).onchange = () => this.draw();
    this.$('caption-switch').onchange = () => this.showRunCaption();
    for (const th of this.$('runs').tHead.rows[0].cells)
      th.onclick = () => {
        if (!this.summary) return;
        this.sort = { key: th.dataset.key, ascending: this.sort.key === th.dataset.key ? !this.sort.ascending : true };
        this.showRuns();
      };
    this.$('runs').onclick = (event) => {
      const row = event.target.closest('tbody tr');
      if (row) this.show(Number(row.dataset.index));
    };
    document.addEventListener('keydown', (event) => {
      if (event.target.closest('select, input, textarea')) return;
      if (event.key === ' ' && event.target.closest('button')) return;
      if (event.key === 'ArrowLeft') this.show(this.current - 1);
      else if (event.key === 'ArrowRight') this.show(this.current + 1);
      else if (event.key === ' ') this.play();
      else return;
      event.preventDefault();
    });
    this.$('open').onchange = (event) => { if (event.target.files[0]) this.openDropped(event.target.files[0]); };
    document.addEventListener('dragover', (event) => { event.preventDefault(); document.body.classList.add('dropping'); });
    document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dropping');
      const file = event.dataTransfer.files[0];
      if (file) this.openDropped(file);
    });
    this.showEntries();
    this.$('file').onchange = () => this.openEntry(Number(this.$('file').value));
    this.$('batch').onsubmit = (event) => { event.preventDefault(); this.runBatch(); };
    this.$('method').onchange = () => { this.$('swaps').disabled = this.$('method').value !== 'swap'; };
    this.$('cancel').onclick = () => this.cancelBatch();
    this.$('download').onclick = () => this.download();
    for (const [name, id] of Object.entries(TxMarkIds)) if (name in this.data.marks) this.$(id).checked = this.data.marks[name];
    this.$('caption-switch').checked = Boolean(this.data.marks.caption);
    if (this.data.marks.palette === 'distinct') this.$('palette').value = 'distinct';
  }
}

async function TxUnpackEntry(file) {
  const bytes = await TxGunzip(TxBase64(file.bin));
  const truth = file.truth ? new TextDecoder().decode(await TxGunzip(TxBase64(file.truth))) : '';
  return { bytes, truth };
}

if (typeof window !== 'undefined') window.tremalux = (async () => {
  const started = performance.now();
  const data = JSON.parse(document.getElementById('tremalux-data').textContent);
  const compiled = await WebAssembly.compile(await TxGunzip(TxBase64(document.getElementById('tremalux-module').textContent)));
  const module = new TxModule(compiled);
  await module.start();
  const page = new TxPage(module, data);
  page.wire();
  page.showEmpty();
  if (data.files.length) {
    for (const [name, id] of [['matched', 'matched'], ['stability', 'stability']]) page.$(id).checked = Boolean(data.marks[name]);
    await page.openEntry(0);
    if (data.run) page.show(data.run);
  }
  page.timings.ready = performance.now() - started;
  return page;
})();
