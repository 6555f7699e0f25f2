// The web page in a real browser: Debian's chromium, headless, every network request refused.
//   TREMALUX_RENDER=build/bin/tremalux-render TREMALUX_SAMPLES=samples TREMALUX_WORK=DIR node pagetest.mjs
import { chromium } from 'playwright-core';
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { ReadPng } from './png.mjs';

const render = path.resolve(process.env.TREMALUX_RENDER ?? 'build/bin/tremalux-render');
const samples = path.resolve(process.env.TREMALUX_SAMPLES ?? 'samples');
const work = fs.mkdtempSync(path.join(process.env.TREMALUX_WORK ?? '/tmp', 'tremalux-page-'));
const truth = path.join(samples, 'twenty-blobs-truth.txt');
const report = [];

function Chromium() {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no chromium on PATH');
}

function Render(...args) {
  return execFileSync(render, args, { maxBuffer: 1 << 28 });
}

// One page per set of files and options, made once.
const pages = new Map();
function PageFile(files, options = []) {
  const key = [...files, ...options].join(' ');
  if (!pages.has(key)) {
    const out = path.join(work, `page-${pages.size}.html`);
    Render(...files.map((f) => path.resolve(samples, f)), '--html', out, ...options);
    pages.set(key, out);
  }
  return pages.get(key);
}

let browser;
before(async () => {
  browser = await chromium.launch({ executablePath: Chromium(), args: process.getuid?.() === 0 ? ['--no-sandbox'] : [] });
});
after(async () => {
  await browser?.close();
  const text = report.join('\n') + '\n';
  fs.writeFileSync(path.join(work, 'page-report.txt'), text);
  process.stdout.write(text);
});

// Opens the page from file:// with every other request refused, and waits for it to be ready.
async function Open(file, { scale = 1, viewport = { width: 1280, height: 900 } } = {}) {
  const context = await browser.newContext({ deviceScaleFactor: scale, viewport });
  const page = await context.newPage();
  const own = 'file://' + file;
  const requests = [];
  const errors = [];
  await page.route('**/*', (route) => {
    if (route.request().url() === own) return route.continue();
    requests.push(route.request().url());
    return route.abort();
  });
  page.on('request', (request) => { if (request.url() !== own) requests.push(request.url()); });
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(own);
  const timings = await page.evaluate(async () => (await window.tremalux).timings);
  return { page, context, requests, errors, timings };
}

async function Close(opened) {
  assert.deepEqual(opened.requests, [], 'the page asked for something');
  assert.deepEqual(opened.errors, [], 'the page threw');
  await opened.context.close();
}

// The canvas (and the stability strip under it when shown) as RGBA bytes.
async function Canvas(page) {
  const encoded = await page.evaluate(() => {
    const parts = [document.getElementById('field')];
    if (!document.getElementById('strip').hidden) parts.push(document.getElementById('strip'));
    let binary = '';
    for (const canvas of parts) {
      const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  });
  return Buffer.from(encoded, 'base64');
}

async function Caption(page) {
  return page.locator('#caption').textContent();
}

const MarkBoxes = { points: '#mark-points', lines: '#mark-lines', centers: '#mark-centers', hull: '#mark-hull', mistakes: '#mark-mistakes' };

async function SetMarks(page, list) {
  const on = new Set(list === 'none' ? [] : list.split(','));
  for (const [mark, box] of Object.entries(MarkBoxes)) await page.locator(box).setChecked(on.has(mark));
}

async function ShowRun(page, run) {
  await page.locator(`#runs tbody tr[data-index="${run - 1}"]`).click();
}

function Differences(actual, expected) {
  let count = 0, first = -1;
  for (let i = 0; i < expected.length; i += 4)
    if (actual.readUInt32LE(i) !== expected.readUInt32LE(i)) { count++; if (first < 0) first = i / 4; }
  return { count, first };
}

// Pictures the page must draw exactly as tremalux-render -o OUT.png does. stability colours by
// stability as --point-stability draws it, colorBy as --color-by stability does; match is Match
// colors against --match, palette the page's choice against --palette.
// The samples' runs are numbered to match their best run already; this copy of one has clusters 0
// and 2 swapped in every run but the best, for Match colors to undo.
const Relabelled = path.join(work, 'six-relabelled.bin');
{
  const bytes = fs.readFileSync(path.join(samples, 'six-overlapping.bin'));
  const best = JSON.parse(Render(path.join(samples, 'six-overlapping.bin'), '--summary', '--json')).reference.run;
  const n = bytes.readUInt16LE(0);
  const first = 2 + 8 * n + 4;
  for (let i = first; i < bytes.length; i++)
    if (Math.floor((i - first) / n) !== best - 1 && (bytes[i] === 0 || bytes[i] === 2)) bytes[i] = 2 - bytes[i];
  fs.writeFileSync(Relabelled, bytes);
}

const Pictures = [
  { file: 'six-overlapping.bin', run: 1, marks: 'points,lines,centers,hull' },
  { file: 'six-overlapping.bin', run: 7, marks: 'points,hull' },
  { file: 'six-overlapping.bin', run: 100, marks: 'none' },
  { file: 'twenty-blobs.bin', run: 1, marks: 'points,lines,centers,hull,mistakes' },
  { file: 'twenty-blobs.bin', run: 13, marks: 'centers,hull,mistakes', truth: true },
  { file: 'twenty-blobs.bin', run: 27, marks: 'points,centers', stability: true, truth: true },
  { file: 'twenty-blobs.bin', run: 5, marks: 'points,lines,mistakes', stability: true },
  { file: 'twenty-blobs-trace.bin', run: 3, marks: 'points,lines,centers,hull' },
  { file: 'twenty-blobs-swap.bin', run: 50, marks: 'points,lines,centers,hull,mistakes' },
  { file: Relabelled, run: 9, marks: 'points,lines,centers,hull', match: true },
  { file: 'twenty-blobs.bin', run: 40, marks: 'points,centers,hull,mistakes', match: true, truth: true },
  { file: 'twenty-blobs.bin', run: 60, marks: 'points,hull', match: true, colorBy: true, truth: true },
  { file: 'twenty-blobs.bin', run: 2, marks: 'points,lines,centers,hull', palette: 'distinct' },
  { file: Relabelled, run: 12, marks: 'points,lines,centers', match: true, palette: 'distinct' },
  { file: 'twenty-blobs-trace.bin', run: 5, marks: 'points,lines,centers,hull', colorBy: true },
];

// The tool's options for a picture of the table.
function PictureOptions(c) {
  return [
    ...(c.stability ? ['--point-stability'] : []), ...(c.colorBy ? ['--color-by', 'stability'] : []),
    ...(c.match ? ['--match'] : []), ...(c.palette ? ['--palette', c.palette] : []),
    '-i', String(c.run), '--marks', c.marks, ...(c.truth ? ['--truth', truth] : []),
  ];
}

function ToolPicture(file, options) {
  const png = path.join(work, 'expected.png');
  Render(path.resolve(samples, file), ...options, '-o', png);
  return ReadPng(fs.readFileSync(png)).rgba;
}

test('the canvas is the tool\'s picture, pixel for pixel', async () => {
  const byPage = new Map();
  for (const c of Pictures) {
    const key = c.file + (c.truth ? ' truth' : '');
    if (!byPage.has(key)) byPage.set(key, []);
    byPage.get(key).push(c);
  }
  for (const cases of byPage.values()) {
    const { file, truth: withTruth } = cases[0];
    const opened = await Open(PageFile([file], withTruth ? ['--truth', truth] : []));
    for (const c of cases) {
      const options = PictureOptions(c);
      const expected = ToolPicture(c.file, options);
      const name = `${path.basename(c.file)} ${options.join(' ')}`;
      // The case must show what each colour switch changes.
      for (const without of [c.match && { match: false }, c.palette && { palette: undefined }].filter(Boolean)) {
        const plain = ToolPicture(c.file, PictureOptions({ ...c, ...without }));
        assert.ok(Differences(plain, expected).count > 0, `${name}: the same picture without ${Object.keys(without)[0]}`);
      }
      await opened.page.locator('#stability').setChecked(Boolean(c.stability || c.colorBy));
      await opened.page.locator('#matched').setChecked(Boolean(c.match));
      await opened.page.locator('#palette').selectOption(c.palette ?? 'standard');
      await SetMarks(opened.page, c.marks);
      await ShowRun(opened.page, c.run);
      const actual = await Canvas(opened.page);
      assert.equal(actual.length, expected.length, name + ': the picture\'s size');
      const { count, first } = Differences(actual, expected);
      assert.equal(count, 0, `${name}: ${count} pixels differ, the first at (${first % 600}, ${Math.floor(first / 600)})`);
    }
    await Close(opened);
  }
});

test('Previous and Next wrap around, the arrow keys step, a row click shows its run', async () => {
  const opened = await Open(PageFile(['twenty-blobs.bin']));
  const { page } = opened;
  assert.equal(await Caption(page), ' K-Means showing ( 1 / 200 )');
  await page.locator('#previous').click();
  assert.equal(await Caption(page), ' K-Means showing ( 200 / 200 )');
  await page.locator('#next').click();
  assert.equal(await Caption(page), ' K-Means showing ( 1 / 200 )');
  await page.locator('#next').click();
  const second = await Canvas(page);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  assert.equal(await Caption(page), ' K-Means showing ( 4 / 200 )');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await Caption(page), ' K-Means showing ( 2 / 200 )');
  assert.equal(Differences(await Canvas(page), second).count, 0, 'run 2 drawn again the same');
  await ShowRun(page, 200);
  await page.keyboard.press('ArrowRight');
  assert.equal(await Caption(page), ' K-Means showing ( 1 / 200 )');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await Caption(page), ' K-Means showing ( 200 / 200 )');
  await Close(opened);
});

test('Play steps to the last run and stops there; Pause stops it', async () => {
  const opened = await Open(PageFile(['twenty-blobs-trace.bin']));
  const { page } = opened;
  const runs = await page.evaluate(async () => (await window.tremalux).module.runs());
  await page.locator('#speed').selectOption('10');
  await page.locator('#play').click();
  await page.waitForFunction((last) => document.getElementById('caption').textContent.includes(`( ${last} / ${last} )`), runs,
    { timeout: 10000 });
  await page.waitForFunction(() => document.getElementById('play').textContent === 'Play');
  // Started on the last run, a play begins at the first; Pause holds where it is.
  await page.locator('#play').click();
  await page.waitForFunction(() => /\( [2-9] \//.test(document.getElementById('caption').textContent));
  await page.keyboard.press(' ');
  const held = await Caption(page);
  await page.waitForTimeout(400);
  assert.equal(await Caption(page), held);
  assert.equal(await page.locator('#play').textContent(), 'Play');
  await Close(opened);
});

// The caption's lines as the tool writes them beneath an SVG picture of run N, as text.
function ToolCaption(file, run, options) {
  const svg = path.join(work, 'caption.svg');
  Render(path.join(samples, file), '-i', String(run), '--caption', ...options, '-o', svg);
  const text = fs.readFileSync(svg, 'utf8');
  const band = text.slice(text.lastIndexOf('<g font-family'));
  const entities = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
  return [...band.matchAll(/<text[^>]*>([^<]*)<\/text>/g)].map((m) => m[1].replace(/&(\w+);/g, (_, e) => entities[e]));
}

async function RunCaption(page) {
  if (await page.locator('#run-caption').isHidden()) return [];
  return page.locator('#run-caption div').allTextContents();
}

test('the caption under the drawing is the tool\'s, line for line; the canvas stays the picture without it', async () => {
  const withTruth = ['--truth', truth];
  const opened = await Open(PageFile(['twenty-blobs.bin'], [...withTruth, '--caption']));
  const { page } = opened;
  assert.ok(await page.locator('#caption-switch').isChecked(), '--caption opens the page with the switch on');
  for (const run of [1, 13, 200]) {
    await ShowRun(page, run);
    const lines = ToolCaption('twenty-blobs.bin', run, withTruth);
    assert.equal(lines.length, 2, 'the tool writes two lines');
    assert.deepEqual(await RunCaption(page), lines, `run ${run}`);
  }
  const expected = ToolPicture('twenty-blobs.bin', PictureOptions({ run: 200, marks: 'points,lines,centers,hull' }));
  assert.equal(Differences(await Canvas(page), expected).count, 0, 'the canvas with the caption on');
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await RunCaption(page), ToolCaption('twenty-blobs.bin', 1, withTruth), 'stepped on to run 1');
  await page.locator('#caption-switch').setChecked(false);
  assert.deepEqual(await RunCaption(page), [], 'switched off');
  await page.locator('#next').click();
  assert.deepEqual(await RunCaption(page), [], 'still off after a step');
  await page.locator('#caption-switch').setChecked(true);
  assert.deepEqual(await RunCaption(page), ToolCaption('twenty-blobs.bin', 2, withTruth), 'on again at run 2');
  await Close(opened);

  // Against the best run, and off until switched on.
  const plain = await Open(PageFile(['six-overlapping.bin']));
  assert.ok(!(await plain.page.locator('#caption-switch').isChecked()));
  await ShowRun(plain.page, 7);
  assert.deepEqual(await RunCaption(plain.page), []);
  await plain.page.locator('#caption-switch').setChecked(true);
  const lines = ToolCaption('six-overlapping.bin', 7, []);
  assert.match(lines[0], /against run \d+ \(lowest SSE\)/);
  assert.deepEqual(await RunCaption(plain.page), lines);
  await Close(plain);
});

test('--match, --color-by, --palette and --caption with --html: the page opens with those switches', async () => {
  const options = ['--match', '--color-by', 'stability', '--palette', 'distinct', '--caption'];
  const opened = await Open(PageFile(['six-overlapping.bin'], options));
  const { page } = opened;
  assert.ok(await page.locator('#matched').isChecked());
  assert.ok(await page.locator('#stability').isChecked());
  assert.equal(await page.locator('#palette').inputValue(), 'distinct');
  assert.deepEqual(await RunCaption(page), ToolCaption('six-overlapping.bin', 1, []));
  const expected = ToolPicture('six-overlapping.bin', ['--match', '--color-by', 'stability', '--palette', 'distinct', '-i', '1']);
  assert.equal(Differences(await Canvas(page), expected).count, 0, 'the first picture');
  await Close(opened);
});

// The tool's JSON, its runs and totals as the raw number texts it wrote.
function ToolFigures(file, options) {
  const json = Render(path.join(samples, file), '--summary', '--json', ...options).toString();
  const runs = [...json.matchAll(/\{"run": (\d+), "clusters": (\d+), "sse": ([^,]+), "group": (\d+), "ci": (\d+), "ari": ([^,]+),/g)]
    .map((m) => m.slice(1, 7));
  const totals = json.slice(json.indexOf('"totals"'));
  return { json, runs, total: (key) => totals.match(new RegExp(`"${key}": ([^,}\\]]+)`))?.[1] };
}

test('the runs table and the totals are the summary\'s figures; a header click sorts', async () => {
  for (const [file, options] of [['six-overlapping.bin', []], ['twenty-blobs.bin', ['--truth', truth]]]) {
    const opened = await Open(PageFile([file], options));
    const { page } = opened;
    const tool = ToolFigures(file, options);
    const pageJson = await page.evaluate(async () => (await window.tremalux).summaryJson);
    assert.equal(pageJson, tool.json, file + ': the page\'s summary is the tool\'s, to the byte');
    const cells = await page.locator('#runs tbody tr').evaluateAll((rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
    assert.deepEqual(cells, tool.runs, file + ': the runs table');
    const totals = await page.locator('#totals tr').evaluateAll((rows) => rows.map((r) => [r.dataset.key, r.cells[1].textContent]));
    assert.ok(totals.length >= 8, file + ': the totals are shown');
    for (const [key, shown] of totals) assert.equal(shown.replace(' (a sample)', ''), tool.total(key), `${file}: ${key}`);

    await page.locator('#runs th[data-key=sse]').click();
    const bySse = await page.locator('#runs tbody tr td:nth-child(3)').allTextContents();
    const sorted = tool.runs.map((r) => r[2]).sort((a, b) => Number(a) - Number(b));
    assert.deepEqual(bySse, sorted, file + ': sorted by SSE');
    await page.locator('#runs th[data-key=sse]').click();
    assert.deepEqual(await page.locator('#runs tbody tr td:nth-child(3)').allTextContents(), sorted.slice().reverse());
    const firstRun = await page.locator('#runs tbody tr:first-child td:first-child').textContent();
    await page.locator('#runs tbody tr:first-child').click();
    assert.match(await Caption(page), new RegExp(`\\( ${firstRun} / `));
    await Close(opened);
  }
});

// Drops the bytes on the page as a file of that name.
async function Drop(page, name, bytes) {
  await page.evaluate(async ({ name, encoded }) => {
    const binary = atob(encoded);
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], name));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    const page = await window.tremalux;
    await new Promise((resolve) => setTimeout(resolve, 0));
    while (page.busy) await new Promise((resolve) => setTimeout(resolve, 10));
  }, { name, encoded: Buffer.from(bytes).toString('base64') });
}

test('a dropped file the viewer rejects gets the reader\'s message; the page goes on', async () => {
  const good = fs.readFileSync(path.join(samples, 'six-overlapping.bin'));
  const tooMany = Buffer.from(good.subarray(0, 2 + 8 * 1200 + 4));
  tooMany.writeUInt32LE(40001, 2 + 8 * 1200);
  const Bad = [
    { name: 'short.bin', bytes: good.subarray(0, 100), message: /^short\.bin: Can not read bin file\.\nends at byte 100, inside point 13/ },
    { name: 'notes', bytes: Buffer.from('not a clustering file\n'), message: /Can not read bin file\./ },
    { name: 'many.bin', bytes: tooMany, message: /Cannot read bin file\.\nM = 40001 is above 40000/ },
    { name: 'empty.bin', bytes: Buffer.alloc(0), message: /Can not read bin file\./ },
  ];
  const opened = await Open(PageFile(['twenty-blobs.bin']));
  const { page } = opened;
  for (const bad of Bad) {
    await Drop(page, bad.name, bad.bytes);
    await page.waitForFunction(() => !document.getElementById('message').hidden);
    assert.match(await page.locator('#message').textContent(), bad.message, bad.name);
    assert.equal(await Caption(page), '', bad.name + ': nothing drawn');
    assert.equal(await page.locator('#runs tbody tr').count(), 0, bad.name + ': no runs listed');
  }
  await Drop(page, 'six-overlapping.bin', good);
  await page.waitForFunction(() => document.getElementById('message').hidden);
  await page.waitForFunction(() => document.querySelectorAll('#runs tbody tr').length === 100);
  assert.equal(await Caption(page), ' K-Means showing ( 1 / 100 )');
  await Close(opened);
});

test('several files: a choice of file', async () => {
  const opened = await Open(PageFile(['twenty-blobs-kmeans++.bin', 'twenty-blobs-swap.bin']));
  const { page } = opened;
  assert.deepEqual(await page.locator('#file option').allTextContents(), ['twenty-blobs-kmeans++.bin', 'twenty-blobs-swap.bin']);
  await page.locator('#file').selectOption({ label: 'twenty-blobs-swap.bin' });
  await page.waitForFunction(() => document.title.startsWith('twenty-blobs-swap.bin'));
  const tool = ToolFigures('twenty-blobs-swap.bin', []);
  assert.equal(await page.evaluate(async () => (await window.tremalux).summaryJson), tool.json);
  await Close(opened);
});

test('timings and sizes (reported, not judged here)', async () => {
  for (const file of fs.readdirSync(samples).filter((f) => f.endsWith('.bin')).sort()) {
    const out = PageFile([file]);
    report.push(`page of ${file}: ${fs.statSync(path.join(samples, file)).size} bytes -> ${fs.statSync(out).size} bytes`);
  }
  report.push(`empty page: ${fs.statSync(PageFile([])).size} bytes`);
  const opened = await Open(PageFile(['twenty-blobs.bin']));
  const { page, timings } = opened;
  report.push(`twenty-blobs.bin: first picture ${timings.firstPictureAt.toFixed(0)} ms after navigation ` +
              `(${timings.firstPicture.toFixed(1)} ms from the file's bytes), measures ${timings.measure.toFixed(0)} ms, ` +
              `ready ${timings.ready.toFixed(0)} ms`);
  for (const [label, boxes] of [['all marks', []], ['all marks, mistakes, matched, by stability', ['#mark-mistakes', '#matched', '#stability']]]) {
    for (const box of boxes) await page.locator(box).setChecked(true);
    const steps = await page.evaluate(async () => {
      const p = await window.tremalux;
      const times = [];
      for (let i = 0; i < 200; i++) { p.show(p.current + 1); times.push(p.timings.lastDraw); }
      times.sort((a, b) => a - b);
      return { median: times[100], max: times[199] };
    });
    report.push(`twenty-blobs.bin step (${label}): median ${steps.median.toFixed(1)} ms, max ${steps.max.toFixed(1)} ms`);
  }
  await page.screenshot({ path: path.join(work, 'page-1x.png'), fullPage: true });
  await Close(opened);
  const sharp = await Open(PageFile(['twenty-blobs.bin'], ['--truth', truth, '--marks', 'points,lines,centers,hull,mistakes']), { scale: 2 });
  await sharp.page.screenshot({ path: path.join(work, 'page-2x.png'), fullPage: true });
  await Close(sharp);
  report.push(`screenshots: ${work}/page-1x.png, ${work}/page-2x.png`);
});

// Points in blobs around a few centres, from a fixed seed; x and y written as JavaScript writes a
// double, which reads back as the same double.
function BlobPoints(count, centres, seed) {
  let state = seed;
  const next = () => ((state = (Math.imul(state, 1103515245) + 12345) >>> 0) / 2 ** 32);
  const points = [];
  for (let i = 0; i < count; i++) {
    const [cx, cy] = centres[i % centres.length];
    points.push([cx + (next() - 0.5) * 9, cy + (next() - 0.5) * 9]);
  }
  return points;
}

function NpyOf(points) {
  const header = `{'descr': '<f8', 'fortran_order': False, 'shape': (${points.length}, 2), }`;
  const padded = header + ' '.repeat(63 - ((10 + header.length) % 64)) + '\n';
  const head = Buffer.concat([Buffer.from([0x93]), Buffer.from('NUMPY'), Buffer.from([1, 0]), Buffer.alloc(2), Buffer.from(padded, 'latin1')]);
  head.writeUInt16LE(padded.length, 8);
  const body = Buffer.alloc(16 * points.length);
  points.forEach(([x, y], i) => { body.writeDoubleLE(x, 16 * i); body.writeDoubleLE(y, 16 * i + 8); });
  return Buffer.concat([head, body]);
}

const LabPoints = BlobPoints(400, [[10, 10], [40, 12], [25, 40], [70, 70], [90, 20], [60, 45]], 11);
const LabText = LabPoints.map(([x, y]) => `${x},${y}`).join('\n') + '\n';

async function RunForm(page, { k, runs, start, method, swaps, seed }) {
  await page.getByLabel('Clusters (k)', { exact: true }).fill(String(k));
  await page.getByLabel('Runs', { exact: true }).fill(String(runs));
  await page.getByLabel('Start', { exact: true }).selectOption({ label: start });
  await page.getByLabel('Method', { exact: true }).selectOption({ label: method });
  if (swaps !== undefined) await page.getByLabel('Swaps', { exact: true }).fill(String(swaps));
  await page.getByLabel('Seed', { exact: true }).fill(String(seed));
  const before = await page.locator('#batch-status').textContent();
  await page.getByRole('button', { name: 'Run k-means' }).click();
  await page.waitForFunction((b) => /runs in/.test(document.getElementById('batch-status').textContent) &&
    document.getElementById('batch-status').textContent !== b && document.getElementById('cancel').hidden, before, { timeout: 120000 });
}

// The form's batches, each against tremalux-kmeans with the same options.
const Batches = [
  { k: 6, runs: 30, start: 'random', method: 'Lloyd', seed: 5, tool: ['--init', 'random'] },
  { k: 6, runs: 12, start: 'k-means++', method: 'Lloyd', seed: 1, tool: ['--init', 'kmeans++'] },
  { k: 7, runs: 8, start: 'maxmin', method: 'random swap', swaps: 60, seed: 123456789, tool: ['--init', 'maxmin', '--algorithm', 'swap', '--swaps', '60'] },
];

test('points dropped, runs made through the form: the downloaded file is tremalux-kmeans\'s to the byte', async () => {
  const text = path.join(work, 'lab-points.txt');
  fs.writeFileSync(text, LabText);
  const kmeans = path.join(path.dirname(render), 'tremalux-kmeans');
  const opened = await Open(PageFile([]));
  const { page } = opened;
  assert.equal(await Caption(page), '', 'the empty page draws nothing');
  for (const [name, bytes] of [['lab-points.txt', Buffer.from(LabText)], ['lab-points.npy', NpyOf(LabPoints)]]) {
    await Drop(page, name, bytes);
    await page.waitForFunction(() => !document.getElementById('run-kmeans').disabled);
    assert.match(await page.locator('#points-info').textContent(), new RegExp(`^400 points from ${name.replace('.', '\\.')}`));
    for (const batch of Batches) {
      await RunForm(page, batch);
      const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Download clustering file' }).click()]);
      const got = path.join(work, 'lab-page.bin');
      await download.saveAs(got);
      const expected = path.join(work, 'lab-tool.bin');
      execFileSync(kmeans, [text, '-k', String(batch.k), '--runs', String(batch.runs), ...batch.tool, '--seed', String(batch.seed), '-o', expected]);
      assert.ok(fs.readFileSync(got).equals(fs.readFileSync(expected)), `${name}, ${JSON.stringify(batch)}: the files differ`);
      // The batch is open as a clustering file: stepped, measured, listed.
      assert.equal(await Caption(page), ` K-Means showing ( 1 / ${batch.runs} )`);
      assert.equal(await page.locator('#runs tbody tr').count(), batch.runs);
      await page.keyboard.press('ArrowLeft');
      assert.equal(await Caption(page), ` K-Means showing ( ${batch.runs} / ${batch.runs} )`);
    }
  }
  assert.equal(await page.locator('#file option').count(), 2 * Batches.length, 'every batch is one entry');
  await Close(opened);
});

test('a bad points file gets the reader\'s message; cancel stops a long batch', async () => {
  const opened = await Open(PageFile([]));
  const { page } = opened;
  const badNpy = NpyOf([[1, 2], [3, 4]]);
  badNpy.write("(2, 3)", badNpy.indexOf('(2, 2)'), 'latin1');
  for (const [name, bytes, message] of [
    ['bad.txt', Buffer.from('1,2\n3,x\n'), /^bad\.txt: line 2/],
    ['bad.npy', badNpy, /^bad\.npy: .*shape/],
    ['none.txt', Buffer.from('# nothing\n'), /^none\.txt: /],
  ]) {
    await Drop(page, name, bytes);
    await page.waitForFunction(() => !document.getElementById('message').hidden);
    assert.match(await page.locator('#message').textContent(), message, name);
    assert.ok(await page.locator('#run-kmeans').isDisabled(), name + ': nothing to run');
  }
  await Drop(page, 'lab-points.txt', Buffer.from(LabText));
  await page.waitForFunction(() => !document.getElementById('run-kmeans').disabled);
  await page.getByLabel('Runs', { exact: true }).fill('40000');
  await page.getByLabel('Method', { exact: true }).selectOption({ label: 'random swap' });
  await page.getByLabel('Swaps', { exact: true }).fill('2000');
  await page.getByRole('button', { name: 'Run k-means' }).click();
  await page.waitForFunction(() => Number(document.getElementById('batch-progress').value) > 0, null, { timeout: 60000 });
  // The page answers while the worker runs.
  const started = Date.now();
  await page.evaluate(() => document.getElementById('k').value);
  const answer = Date.now() - started;
  await page.getByRole('button', { name: 'Cancel' }).click();
  assert.equal(await page.locator('#batch-status').textContent(), 'Cancelled.');
  assert.ok(await page.locator('#download').isDisabled(), 'no file from a cancelled batch');
  assert.ok(await page.locator('#run-kmeans').isEnabled());
  report.push(`the page answered in ${answer} ms during a batch`);
  await Close(opened);
});

test('1000 runs of 3000 points, k = 20, random starts (reported)', async () => {
  const points = BlobPoints(3000, Array.from({ length: 20 }, (_, i) => [(i % 5) * 25 + 5, Math.floor(i / 5) * 25 + 5]), 3);
  const text = path.join(work, 'lab-3000.txt');
  fs.writeFileSync(text, points.map(([x, y]) => `${x},${y}`).join('\n') + '\n');
  const opened = await Open(PageFile([]));
  const { page } = opened;
  await Drop(page, 'lab-3000.txt', fs.readFileSync(text));
  await page.waitForFunction(() => !document.getElementById('run-kmeans').disabled);
  await RunForm(page, { k: 20, runs: 1000, start: 'random', method: 'Lloyd', seed: 1 });
  const browser = await page.evaluate(async () => (await window.tremalux).timings.batch);
  const kmeans = path.join(path.dirname(render), 'tremalux-kmeans');
  const started = process.hrtime.bigint();
  execFileSync(kmeans, [text, '-k', '20', '--runs', '1000', '--init', 'random', '--seed', '1', '--threads', '1', '-o', path.join(work, 'lab-3000.bin')]);
  const native = Number(process.hrtime.bigint() - started) / 1e6;
  report.push(`1000 runs x 3000 points, k = 20, random starts: ${browser.toFixed(0)} ms in the page's worker, ` +
              `${native.toFixed(0)} ms for tremalux-kmeans --threads 1 (the whole process)`);
  await Close(opened);
});
