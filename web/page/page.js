// The page: one clustering file at a time drawn by the module, stepped, played and measured.
'use strict';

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
    this.$ = (id) => document.getElementById(id);
    this.field = this.$('field').getContext('2d');
    this.strip = this.$('strip').getContext('2d');
  }

  switches() {
    let bits = 0;
    for (const [name, id] of Object.entries(TxMarkIds)) if (this.$(id).checked) bits |= TxSwitch[name];
    if (this.$('matched').checked) bits |= TxSwitch.matched;
    if (this.$('stability').checked) bits |= TxSwitch.stability;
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
    this.field.fillStyle = '#fff';
    this.field.fillRect(0, 0, TxField.width, TxField.height);
    this.$('strip').hidden = true;
    this.$('runs').tBodies[0].replaceChildren();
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
    document.title = this.name + ' \u2013' + caption;
    for (const row of this.$('runs').tBodies[0].rows) row.classList.toggle('current', Number(row.dataset.index) === this.current);
    this.timings.lastDraw = performance.now() - started;
  }

  show(index) {
    const runs = this.module.runs();
    if (runs === 0) return;
    this.current = ((index % runs) + runs) % runs;
    this.draw();
    const row = this.$('runs').querySelector('tr.current');
    if (row) row.scrollIntoView({ block: 'nearest' });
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
    const body = document.createElement('tbody');
    for (const run of rows) {
      const row = body.insertRow();
      row.dataset.index = run.run - 1;
      for (const name of ['run', 'clusters', 'sse', 'group', 'ci', 'ari']) row.insertCell().textContent = String(run[name]);
      if (run.run - 1 === this.current) row.classList.add('current');
    }
    this.$('runs').replaceChild(body, this.$('runs').tBodies[0]);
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

  async openDropped(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    await this.open(file.name, bytes, '');
  }

  async openEmbedded(index) {
    const entry = this.data.files[index];
    const bytes = await TxGunzip(TxBase64(entry.bin));
    const truth = entry.truth ? new TextDecoder().decode(await TxGunzip(TxBase64(entry.truth))) : '';
    await this.open(entry.name, bytes, truth);
  }

  wire() {
    this.$('previous').onclick = () => this.show(this.current - 1);
    this.$('next').onclick = () => this.show(this.current + 1);
    this.$('play').onclick = () => this.play();
    this.$('speed').onchange = () => { if (this.timer !== null) { this.pause(); this.play(); } };
    for (const id of [...Object.values(TxMarkIds), 'matched', 'stability']) this.$(id).onchange = () => this.draw();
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
      if (event.target.closest('select, input[type=text], input[type=number]')) return;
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
    const choice = this.$('file');
    this.data.files.forEach((entry, index) => choice.add(new Option(entry.name, String(index))));
    this.$('file-choice').hidden = this.data.files.length < 2;
    choice.onchange = () => this.openEmbedded(Number(choice.value));
    for (const [name, id] of Object.entries(TxMarkIds)) if (name in this.data.marks) this.$(id).checked = this.data.marks[name];
  }
}

window.tremalux = (async () => {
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
    await page.openEmbedded(0);
    if (data.run) page.show(data.run);
  }
  page.timings.ready = performance.now() - started;
  return page;
})();
