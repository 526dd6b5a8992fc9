// SPDX-License-Identifier: MIT
// The page: the table chosen or dropped, its first rows shown as the engine reads them
// (tabulink --inspect), the columns and rules picked, and the conversion run in a worker with the
// command line's arguments, so that the files are those of `tabulink TABLE -o NAME.net` with the
// same options. Each run has a worker (and an engine) of its own; Cancel ends it.
/* global TABULINK_WORKER_SOURCE */
'use strict';

const $ = (id) => document.getElementById(id);
const workerUrl = URL.createObjectURL(
    new Blob([TABULINK_WORKER_SOURCE], {type: 'text/javascript'}));

let table = null;    // the chosen File
let previewed = null;  // the File whose columns the controls offer
let workbook = false;  // the chosen File is a workbook (its sheets are offered)
let columns = [];    // {number, name, kind} from the preview
let tableReady = false;  // the table's preview succeeded
let vertexTable = null;  // the chosen vertex table (a File), or null
let vertexPreviewed = null;
let vertexWorkbook = false;
let vertexColumns = [];
let vertexReady = false;  // the vertex table's preview succeeded
let previews = 0;    // previews started: one that a later one overtook shows nothing
let vertexPreviews = 0;
let running = null;  // the worker of the conversion under way
let links = [];      // the object URLs of the offered files

// Whether two chosen Files are one file: the browser gives a file chosen twice as two objects.
function sameFile(a, b) {
  return a === b ||
      (a.name === b.name && a.size === b.size && a.lastModified === b.lastModified);
}

// The files a run reads: the table, and the vertex table unless it is the table itself (one
// workbook holding both).
function inputFiles() {
  const files = [table];
  if (vertexTable && !sameFile(vertexTable, table)) files.push(vertexTable);
  return files;
}

// Runs the engine once with `args` on `files`; calls onProgress(read, size) while the first file
// is read.
function runEngine(files, args, onProgress) {
  const worker = new Worker(workerUrl);
  const done = new Promise((resolve, reject) => {
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.type === 'progress') {
        if (onProgress) onProgress(message.read, message.size);
      } else {
        worker.terminate();
        resolve(message);
      }
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message || 'the engine could not start'));
    };
  });
  worker.postMessage({files: files.map((file) => ({file, name: file.name})), args});
  return {worker, done};
}

// A file as the command line names it: a name that starts with '-' would read as an option.
function fileArgument(file) {
  return file.name.startsWith('-') ? './' + file.name : file.name;
}

function baseName(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// The command line's words for one control. Each control that stands for an option names it in
// data-option (a checkbox: given when ticked, with data-value or, for a file named after the
// network, data-file; data-unchecked: the option given when not ticked); a select or a text field
// gives its value unless empty or data-default.
function controlArgs(control, option = control.dataset.option) {
  if (control.type === 'checkbox') {
    if (!control.checked) return control.dataset.unchecked ? [control.dataset.unchecked] : [];
    if (!option) return [];
    if (control.dataset.file) return [option, baseName(table.name) + control.dataset.file];
    return control.dataset.value ? [option, control.dataset.value] : [option];
  }
  if (control.multiple) return [...control.selectedOptions].flatMap((o) => [option, o.value]);
  if (control.value === '' || control.value === control.dataset.default) return [];
  return [option, control.value];
}

// The words of the enabled controls that `selector` picks, in the page's order (the files are
// named apart: a dropped file is in no input).
function argsOf(selector, option) {
  return [...document.querySelectorAll(selector)].filter((c) => !c.disabled && c.type !== 'file')
      .flatMap((c) => controlArgs(c, option ? option(c) : undefined));
}

// The options that shape the reading of the table, for the preview and the conversion alike.
function readingOptions() {
  return argsOf('[data-reading]');
}

// The vertex table read for its preview as a table of its own: its sheet, delimiter and encoding
// given as the table's, and the quoting, blanks and long rows as the table's.
function vertexReadingOptions() {
  const args = argsOf('[data-vertex-reading]', (c) => c.dataset.vertexReading);
  if (!vertexWorkbook) args.push(...argsOf('#quotes, #trim, #ragged'));
  return args;
}

// The command line's hints, in the page's words: what to choose here. (The vertex table's come
// first: they hold the table's words.)
const kHints = [
  [/use --vertex-delimiter (\w+)/g, "choose the vertex table's delimiter $1"],
  [/; use --vertex-delimiter$/gm, "; choose the vertex table's delimiter"],
  [/use --vertex-encoding ([\w-]+)/g, "choose the vertex table's encoding $1"],
  ["give the table's --vertex-encoding", "choose the vertex table's encoding"],
  [/--vertex-encoding ([\w-]+)/g, "the vertex table's encoding $1"],
  [/use -d (\w+)/g, 'choose the delimiter $1 above'],
  ['give --sheet NAME|N to read it or another', 'choose it or another sheet above'],
  ['give --vertex-sheet NAME|N to read it or another',
    'choose it or another sheet of the vertex table'],
  [/use --encoding ([\w-]+)/g, 'choose the encoding $1 above'],
  ["give the table's --encoding", 'choose the encoding of the table above'],
  [/--encoding ([\w-]+)/g, 'the encoding $1'],
  ['give --ragged to read every row by its first fields',
    'tick "Rows may have more cells than the first row"'],
  [/; use -d$/gm, '; choose the delimiter above'],
  ['; use --empty=drop or --empty=keep', '; choose drop or keep for an empty cell'],
  ['; use --loops=keep or --loops=drop', '; choose keep or drop for a loop'],
  ['; use --decimal-comma for decimal commas, or --weights=text to copy weights unchecked',
    '; tick "Weights with a decimal comma" if the weights have decimal commas, or ' +
    '"Weights copied as they are" to take them unchecked'],
  ['use --weights=text to copy weights unchecked',
    'tick "Weights copied as they are" to take them unchecked'],
  ['use --decimal-comma for decimal commas', 'tick "Weights with a decimal comma"'],
  ['; use --unknown=add to add such names or --unknown=drop to drop their rows',
    '; choose add or drop for an edge name the vertex table lacks'],
  ['; give them or use --missing-xy=center',
    '; give them, or choose center for a vertex without coordinates'],
  ['--legend FILE lists all', 'the table of the classes lists all'],
  ['--missing needs --partition or --vector',
    'a value for a vertex without one needs a partition or a vector: pick one, or empty the field'],
  ['--legend needs --partition', 'a table of the classes needs a partition: pick one, or untick it'],
  ['coordinates need --x COL and --y COL (and --z COL only with both)',
    'coordinates need the columns x and y (and z only with both): choose them'],
  ["\nTry 'tabulink --help' for more information.", ''],
];

// What a full disk means here: the browser's memory, where the files are kept until downloaded.
const kFullMemory = 'The browser has no memory left for the files of this run: close other tabs ' +
    'and try again, or convert this table with the command line.';

// What the engine says, with the page's words where the command line's would not help here.
function pageText(lines) {
  let text = lines.map((line) => line.text).join('\n');
  for (const [said, meant] of kHints) text = text.replaceAll(said, meant);
  if (/: Disk full( \(|$)/m.test(text)) text += '\n' + kFullMemory;
  for (const file of [table, vertexTable]) {
    if (file && text.endsWith(`I/O error 5 (${file.name})`)) {
      text += `\nThe file ${file.name} could not be read (moved, removed or changed since it ` +
          'was chosen): choose it again.';
    }
  }
  return text;
}

function clearResults() {
  $('summary').textContent = '';
  $('error').textContent = '';
  $('command').textContent = '';
  for (const url of links) URL.revokeObjectURL(url);
  links = [];
  for (const link of [...$('downloads').querySelectorAll('a:not(#download-net)')]) link.remove();
  const net = $('download-net');
  net.hidden = true;
  net.removeAttribute('href');
}

function encodingOf(bytes) {
  if (bytes[0] === 0xEF && bytes[1] === 0xBB && bytes[2] === 0xBF) {
    return 'UTF-8 with byte order mark';
  }
  if (bytes[0] === 0xFF && bytes[1] === 0xFE) return 'UTF-16 little-endian';
  if (bytes[0] === 0xFE && bytes[1] === 0xFF) return 'UTF-16 big-endian';
  return 'UTF-8';
}

// The --inspect lines: "sheets:" with a line a sheet ("  1  Edges  8 rows with text, 5 columns")
// for a workbook, "delimiter: comma (detected)" for a text table, then one line a column,
// "  2  name  text  | cell | cell | cell |" (without the name when there is no header).
function parseInspect(text, header) {
  const lines = text.split('\n');
  const result = {delimiter: '', why: '', sheets: [], sheet: '', columns: []};
  const pattern = header ? /^ {2}(\d+) {2}(.*) {2}(\S+) {2}\|(.*)$/
                         : /^ {2}(\d+) {2}()(\S+) {2}\|(.*)$/;
  for (const line of lines) {
    if (line.startsWith('delimiter: ')) result.delimiter = line.slice(11);
    if (line.startsWith('why: ')) result.why = line.slice(5);
    if (line.startsWith('sheet: ')) result.sheet = line.slice(7);
    const sheet = /^ {2}(\d+) {2}(.*?) {2}(\d+ rows? .*)$/.exec(line);
    if (sheet && !line.includes('  |')) {
      result.sheets.push({number: sheet[1], name: sheet[2], about: sheet[3]});
    }
    const match = pattern.exec(line);
    if (match) {
      const cells = match[4].replace(/ \|$/, '').split(' | ').map((c) => c.replace(/^ /, ''));
      result.columns.push({number: match[1], name: match[2], kind: match[3], cells});
    }
  }
  return result;
}

// Offers `from` (columns); keeps the columns chosen before where the same table has them still,
// else chooses `fallback`. `none`: the text of the choice of no column, if there is one.
function fillSelect(select, from, none, fallback, sameTable) {
  const before = sameTable ? [...select.selectedOptions].map((o) => o.value) : [];
  select.replaceChildren();
  if (none) select.add(new Option(none, ''));
  for (const column of from) {
    const text = column.name ? `${column.number}: ${column.name}` : `column ${column.number}`;
    select.add(new Option(text, column.number));
  }
  const kept = [...select.options].filter((o) => before.includes(o.value));
  if (kept.length === 0) {
    select.value = fallback;
  } else {
    for (const option of select.options) option.selected = kept.includes(option);
  }
}

// The partitions and vectors come from the vertex table when there is one, else from the table.
function fillSideSelects(sameTable) {
  const from = vertexTable ? vertexColumns : columns;
  fillSelect($('partition'), from, null, '', sameTable);
  fillSelect($('vector'), from, null, '', sameTable);
  for (const span of document.querySelectorAll('.side-from')) {
    span.textContent = vertexTable ? 'a column of the vertex table' : 'a column';
  }
}

// A workbook's sheets to choose from, in place of a text table's delimiter, encoding and quotes.
// Shown whenever the file is a workbook, whether or not the sheet read fits; when no sheet was
// read (the first is hidden), none is chosen, so that any of them can be.
function showSheets(select, row, found, isWorkbook) {
  const chosen = select.value;
  select.replaceChildren();
  if (found.sheets.length > 0 && !found.sheet) select.add(new Option('Choose a sheet', ''));
  for (const sheet of found.sheets) {
    select.add(new Option(`${sheet.number}: ${sheet.name} (${sheet.about})`, sheet.number));
  }
  if ([...select.options].some((o) => o.value === chosen)) {
    select.value = chosen;
  } else if (found.sheet) {
    const shown = found.sheets.find((s) => s.name === found.sheet);
    if (shown) select.value = shown.number;
  }
  row.hidden = !isWorkbook;
  select.disabled = !isWorkbook || select.options.length === 0;
}

function showPreview(grid, found) {
  grid.replaceChildren();
  const head = grid.createTHead().insertRow();
  for (const column of found.columns) {
    const cell = document.createElement('th');
    cell.scope = 'col';
    cell.append(column.name || `column ${column.number}`);
    const kind = document.createElement('div');
    kind.className = 'kind';
    kind.textContent = column.kind;
    cell.append(kind);
    head.append(cell);
  }
  const body = grid.createTBody();
  const rows = Math.max(0, ...found.columns.map((c) => c.cells.length));
  for (let r = 0; r < rows; ++r) {
    const row = body.insertRow();
    for (const column of found.columns) row.insertCell().textContent = column.cells[r] ?? '';
  }
}

function updateConvert() {
  $('convert').disabled = running !== null || !tableReady || (vertexTable !== null && !vertexReady);
}

// What a preview that found fewer than two columns asks for.
function tooFewColumns(found, isWorkbook, what) {
  if (isWorkbook) {
    const count = found.columns.length === 0 ? 'no columns' : 'only one column';
    return `The sheet ${found.sheet} of ${what} has ${count}: choose the sheet that holds the ` +
        'table.';
  }
  const delimiter = found.delimiter.replace(/ \(detected\)$/, '');
  return `With the delimiter ${delimiter} ${what} has only one column: choose the delimiter ` +
      'that separates its columns.';
}

// Reads the first rows of `file` with `args` (tabulink --inspect); returns what it found, or
// shows the error and returns null.
async function inspect(file, args, detected, problem) {
  let result;
  problem.textContent = '';
  try {
    result = await runEngine([file], [fileArgument(file), '--inspect', ...args]).done;
  } catch (error) {
    detected.textContent = '';
    problem.textContent =
        `The engine did not start (${error.message}). Reload the page and try again.`;
    return null;
  }
  const shown = result.lines.filter((l) => l.stream === 'out').map((l) => l.text).join('\n');
  const header = file !== table || $('header').checked;
  return {result, found: parseInspect(shown, header)};
}

async function preview() {
  if (running) cancel();  // a run of the table chosen before
  clearResults();
  tableReady = false;
  updateConvert();
  const file = table;
  const generation = ++previews;
  $('table-error').textContent = '';
  $('detected').textContent = 'Reading the first rows…';
  const bytes = new Uint8Array(await file.slice(0, 4).arrayBuffer());
  const read = await inspect(file, readingOptions(), $('detected'), $('table-error'));
  if (generation !== previews || !read) return;  // another preview started meanwhile
  const {result, found} = read;
  showSheets($('sheet'), $('sheet-row'), found, workbook);
  if (result.status !== 0 || found.columns.length < 2) {
    $('detected').textContent = '';
    $('preview').replaceChildren();
    $('table-error').textContent = result.status !== 0
      ? pageText(result.lines.filter((l) => l.stream === 'err'))
      : tooFewColumns(found, workbook, 'the table');
    return;
  }
  columns = found.columns;
  $('detected').textContent = workbook
    ? `${file.name}: workbook, sheet ${found.sheet}, ${columns.length} columns`
    : `${file.name}: delimiter ${found.delimiter}, encoding ` +
      `${$('encoding').value ? $('encoding').selectedOptions[0].text : encodingOf(bytes)}, ` +
      `${columns.length} columns` + (found.why ? ` (the delimiter: ${found.why})` : '');
  showPreview($('preview'), found);
  const sameTable = previewed === file;
  previewed = file;
  fillSelect($('source'), columns, null, '1', sameTable);
  fillSelect($('target'), columns, null, '2', sameTable);
  fillSelect($('weight'), columns, '(none: every edge weighs 1)', '', sameTable);
  fillSelect($('relation'), columns, '(none: one relation)', '', sameTable);
  $('split-relations').disabled = !$('relation').value;
  if (!vertexTable) fillSideSelects(sameTable);
  tableReady = true;
  updateConvert();
}

const kVertexColumnControls = ['key', 'label', 'unknown', 'x', 'y', 'z', 'missing-xy',
  'vertex-append', 'no-scale'];

function enableVertexControls() {
  for (const id of kVertexColumnControls) $(id).disabled = !vertexReady;
  for (const id of ['vertex-delimiter', 'vertex-encoding']) {
    $(id).disabled = !vertexTable || vertexWorkbook;
  }
  $('vertex-details').hidden = !vertexTable;
  $('vertex-text-row').hidden = vertexWorkbook;
  $('vertices-clear').hidden = !vertexTable;
  $('vertex-preview-box').hidden = !vertexReady;
}

async function previewVertices() {
  if (running) cancel();
  clearResults();
  vertexReady = false;
  enableVertexControls();
  updateConvert();
  const file = vertexTable;
  const generation = ++vertexPreviews;
  $('vertices-detected').textContent = 'Reading the first rows…';
  const read = await inspect(file, vertexReadingOptions(), $('vertices-detected'),
      $('vertices-error'));
  if (generation !== vertexPreviews || !read) return;
  const {result, found} = read;
  showSheets($('vertex-sheet'), $('vertex-sheet-row'), found, vertexWorkbook);
  if (result.status !== 0 || found.columns.length < 1) {
    $('vertices-detected').textContent = '';
    $('vertex-preview').replaceChildren();
    $('vertices-error').textContent = result.status !== 0
      ? pageText(result.lines.filter((l) => l.stream === 'err'))
      : `The vertex table ${file.name} has no columns: choose ` +
        (vertexWorkbook ? 'the sheet that holds it.' : 'another file.');
    enableVertexControls();
    return;
  }
  vertexColumns = found.columns;
  $('vertices-detected').textContent = vertexWorkbook
    ? `${file.name}: workbook, sheet ${found.sheet}, ${vertexColumns.length} columns`
    : `${file.name}: delimiter ${found.delimiter}, ${vertexColumns.length} columns`;
  showPreview($('vertex-preview'), found);
  const sameTable = vertexPreviewed === file;
  vertexPreviewed = file;
  fillSelect($('key'), vertexColumns, null, '1', sameTable);
  fillSelect($('label'), vertexColumns, '(the key, as first spelt)', '', sameTable);
  for (const axis of ['x', 'y', 'z']) {
    fillSelect($(axis), vertexColumns, '(none)', '', sameTable);
  }
  fillSideSelects(sameTable);
  vertexReady = true;
  enableVertexControls();
  updateConvert();
}

function clearVertices() {
  ++vertexPreviews;  // a preview under way shows nothing
  vertexTable = null;
  vertexPreviewed = null;
  vertexWorkbook = false;
  vertexColumns = [];
  vertexReady = false;
  $('vertices').value = '';
  $('vertices-detected').textContent = '';
  $('vertices-error').textContent = '';
  $('vertex-preview').replaceChildren();
  $('vertex-sheet').replaceChildren();
  $('vertex-sheet-row').hidden = true;
  $('vertex-sheet').disabled = true;
  enableVertexControls();
  fillSideSelects(false);
  clearResults();
  updateConvert();
}

// The command line's arguments for the conversion, in the order the page shows them.
function conversionArgs() {
  const output = baseName(table.name) + '.net';
  const args = [fileArgument(table), '-o', output];
  args.push(...argsOf('[data-option], [data-unchecked]'));
  if (vertexTable) args.push($('vertices').dataset.option, fileArgument(vertexTable));
  return args;
}

function shellWord(word) {
  return /^[\w.,:+=@%/-]+$/.test(word) ? word : `'${word.replace(/'/g, `'\\''`)}'`;
}

function offer(outputs, network) {
  for (const output of outputs) {
    const url = URL.createObjectURL(output.data);
    links.push(url);
    let link = $('download-net');
    if (output.name !== network || !link.hidden) {
      link = document.createElement('a');
      $('downloads').append(link);
    }
    link.href = url;
    link.download = output.name;
    link.textContent = `Download ${output.name}`;
    link.hidden = false;
  }
}

async function convert() {
  clearResults();
  if (vertexTable && vertexTable.name === table.name && !sameFile(vertexTable, table)) {
    $('error').textContent = `The vertex table and the table are both named ${table.name}: ` +
        'rename one of them (the command line would read one file for both).';
    return;
  }
  const args = conversionArgs();
  $('command').textContent = 'tabulink ' + args.map(shellWord).join(' ');
  $('cancel').disabled = false;
  $('progress').value = 0;
  $('progress').removeAttribute('data-read');
  const run = runEngine(inputFiles(), args, (read, size) => {
    $('progress').value = size > 0 ? read / size : 1;
    $('progress').dataset.read = String(read);
  });
  running = run.worker;
  updateConvert();
  let result;
  try {
    result = await run.done;
  } catch (error) {
    const text = `The engine stopped (${error.message}).`;
    result = {status: -1, lines: [{stream: 'err', text}], outputs: []};
  }
  if (running !== run.worker) return;  // cancelled meanwhile
  running = null;
  $('cancel').disabled = true;
  updateConvert();
  const messages = pageText(result.lines.filter((l) => l.stream === 'err'));
  if (result.status === 0) {
    $('progress').value = 1;
    $('summary').textContent = messages;
    const network = args[args.indexOf('-o') + 1];
    // The network first, then the side files and the project in name order.
    const outputs = result.outputs.sort((a, b) =>
      (a.name === network ? -1 : b.name === network ? 1 : a.name < b.name ? -1 : 1));
    offer(outputs, network);
  } else {
    $('progress').value = 0;
    $('error').textContent = messages || `The conversion failed (exit status ${result.status}).`;
  }
}

function cancel() {
  if (!running) return;
  running.terminate();
  running = null;
  $('cancel').disabled = true;
  updateConvert();
  $('progress').value = 0;
  $('summary').textContent = 'Cancelled: nothing was written.';
  $('convert').focus();
}

// Whether a file is a zip archive (a workbook): the engine tells workbooks by the same bytes.
async function isZip(file) {
  const head = new Uint8Array(await file.slice(0, 4).arrayBuffer());
  return head[0] === 0x50 && head[1] === 0x4B &&
      ((head[2] === 3 && head[3] === 4) || (head[2] === 5 && head[3] === 6));
}

async function choose(file) {
  if (!file) return;
  table = file;
  workbook = await isZip(file);
  if (file !== table) return;
  if (!workbook) $('sheet').replaceChildren();
  $('sheet-row').hidden = !workbook;
  $('sheet').disabled = !workbook;
  for (const id of ['delimiter', 'encoding', 'quotes']) $(id).disabled = workbook;
  $('text-row').hidden = workbook;
  preview();
}

async function chooseVertices(file) {
  if (!file) return;
  vertexTable = file;
  vertexWorkbook = await isZip(file);
  if (file !== vertexTable) return;
  $('vertex-sheet').replaceChildren();
  previewVertices();
}

$('table').addEventListener('change', () => choose($('table').files[0]));
$('vertices').addEventListener('change', () => {
  if ($('vertices').files[0]) chooseVertices($('vertices').files[0]);
});
$('vertices-clear').addEventListener('click', () => {
  clearVertices();
  $('vertices').focus();
});
for (const control of document.querySelectorAll('[data-reading]')) {
  control.addEventListener('change', () => {
    if (table) preview();
    if (vertexTable && control.matches('#quotes, #trim, #ragged')) previewVertices();
  });
}
for (const control of document.querySelectorAll('[data-vertex-reading]')) {
  control.addEventListener('change', () => vertexTable && previewVertices());
}
$('relation').addEventListener('change', () => {
  $('split-relations').disabled = !$('relation').value;
});
$('two-mode').addEventListener('change', () => {
  $('mode-partition').disabled = !$('two-mode').checked;
});
$('convert').addEventListener('click', convert);
$('cancel').addEventListener('click', cancel);
for (const [zone, take] of [[$('drop-zone'), choose], [$('vertices-zone'), chooseVertices]]) {
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('over');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('over'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('over');
    take(event.dataTransfer.files[0]);
  });
}
// A table dropped anywhere else would make the browser open it in place of the page.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());
