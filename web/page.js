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
let running = null;  // the worker of the conversion under way
let links = [];      // the object URLs of the offered files

// Runs the engine once with `args`; calls onProgress(read, size) while the table is read.
function runEngine(args, onProgress) {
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
  worker.postMessage({file: table, name: table.name, args});
  return {worker, done};
}

// The table as the command line names it: a name that starts with '-' would read as an option.
function tableArgument() {
  return table.name.startsWith('-') ? './' + table.name : table.name;
}

// The options that shape the reading of the table, for the preview and the conversion alike.
function readingOptions() {
  const args = [];
  if (workbook) {
    if ($('sheet').value) args.push('--sheet', $('sheet').value);
  } else {
    if ($('delimiter').value) args.push('-d', $('delimiter').value);
    if ($('encoding').value) args.push('--encoding', $('encoding').value);
  }
  const skip = Number($('skip').value);
  if (Number.isInteger(skip) && skip > 0) args.push('--skip', String(skip));
  if (!$('header').checked) args.push('--no-header');
  if ($('ragged').checked) args.push('--ragged');
  return args;
}

function baseName(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// The command line's hints, in the page's words: what to choose here.
const kHints = [
  [/use -d (\w+)/g, 'choose the delimiter $1 above'],
  [/use --encoding ([\w-]+)/g, 'choose the encoding $1 above'],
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
  if (table && text.endsWith(`I/O error 5 (${table.name})`)) {
    text += '\nThe table could not be read (moved, removed or changed since it was chosen): ' +
        'choose it again.';
  }
  return text;
}

function clearResults() {
  $('summary').textContent = '';
  $('error').textContent = '';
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

// The --inspect lines: "delimiter: comma (detected)", then one line a column,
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

// Offers the columns; keeps the columns chosen before where the same table has them still, else
// chooses `fallback`.
function fillSelect(select, withNone, fallback, sameTable) {
  const before = sameTable ? [...select.selectedOptions].map((o) => o.value) : [];
  select.replaceChildren();
  if (withNone) select.add(new Option('(none: every edge weighs 1)', ''));
  for (const column of columns) {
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

// A workbook's sheets to choose from, in place of the text table's delimiter and encoding.
function showSheets(found) {
  const select = $('sheet');
  const chosen = select.value;
  select.replaceChildren();
  for (const sheet of found.sheets) {
    select.add(new Option(`${sheet.number}: ${sheet.name} (${sheet.about})`, sheet.number));
  }
  if ([...select.options].some((o) => o.value === chosen)) select.value = chosen;
  $('sheet-row').hidden = !workbook;
  $('delimiter').disabled = workbook;
  $('encoding').disabled = workbook;
}

function showPreview(found) {
  const grid = $('preview');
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

async function preview() {
  if (running) cancel();  // a run of the table chosen before
  clearResults();
  $('convert').disabled = true;
  $('detected').textContent = 'Reading the first rows…';
  const bytes = new Uint8Array(await table.slice(0, 4).arrayBuffer());
  const header = $('header').checked;
  let result;
  try {
    const marks = $('decimal-comma').checked ? ['--decimal-comma'] : [];
    result = await runEngine([tableArgument(), '--inspect', ...readingOptions(), ...marks]).done;
  } catch (error) {
    $('detected').textContent = '';
    $('error').textContent =
        `The engine did not start (${error.message}). Reload the page and try again.`;
    return;
  }
  if (result.status !== 0) {
    $('detected').textContent = '';
    $('preview').replaceChildren();
    $('error').textContent = pageText(result.lines.filter((l) => l.stream === 'err'));
    return;
  }
  const shown = result.lines.filter((l) => l.stream === 'out').map((l) => l.text);
  const found = parseInspect(shown.join('\n'), header);
  columns = found.columns;
  if (columns.length < 2) {
    $('preview').replaceChildren();
    $('detected').textContent = '';
    const delimiter = found.delimiter.replace(/ \(detected\)$/, '');
    $('error').textContent = `With the delimiter ${delimiter} the table has only one column: ` +
        'choose the delimiter that separates its columns.';
    return;
  }
  $('detected').textContent = workbook
    ? `${table.name}: workbook, sheet ${found.sheet}, ${columns.length} columns`
    : `${table.name}: delimiter ${found.delimiter}, encoding ` +
      `${$('encoding').value ? $('encoding').selectedOptions[0].text : encodingOf(bytes)}, ` +
      `${columns.length} columns` + (found.why ? ` (the delimiter: ${found.why})` : '');
  showPreview(found);
  showSheets(found);
  const sameTable = previewed === table;
  previewed = table;
  fillSelect($('source'), false, '1', sameTable);
  fillSelect($('target'), false, '2', sameTable);
  fillSelect($('weight'), true, '', sameTable);
  fillSelect($('partition'), false, '', sameTable);
  fillSelect($('vector'), false, '', sameTable);
  $('convert').disabled = columns.length === 0;
}

// The command line's arguments for the conversion, in the order the page shows them.
function conversionArgs() {
  const output = baseName(table.name) + '.net';
  const args = [tableArgument(), '-o', output, ...readingOptions()];
  args.push('-s', $('source').value, '-t', $('target').value);
  if ($('weight').value) args.push('-w', $('weight').value);
  if ($('two-mode').checked) args.push('--two-mode');
  if ($('directed').checked) args.push('--directed');
  if ($('empty').value !== 'error') args.push('--empty', $('empty').value);
  if ($('loops').value !== 'keep') args.push('--loops', $('loops').value);
  if ($('duplicates').value !== 'keep') args.push('--duplicates', $('duplicates').value);
  if ($('decimal-comma').checked) args.push('--decimal-comma');
  if ($('weights-text').checked) args.push('--weights', 'text');
  for (const option of $('partition').selectedOptions) args.push('--partition', option.value);
  for (const option of $('vector').selectedOptions) args.push('--vector', option.value);
  if ($('two-mode').checked && $('mode-partition').checked) args.push('--mode-partition');
  if ($('project').checked) args.push('--project');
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
  const args = conversionArgs();
  $('command').textContent = 'tabulink ' + args.map(shellWord).join(' ');
  $('convert').disabled = true;
  $('cancel').disabled = false;
  $('progress').value = 0;
  $('progress').removeAttribute('data-read');
  const run = runEngine(args, (read, size) => {
    $('progress').value = size > 0 ? read / size : 1;
    $('progress').dataset.read = String(read);
  });
  running = run.worker;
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
  $('convert').disabled = false;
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
  $('convert').disabled = false;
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
  if (!workbook) $('sheet').replaceChildren();
  preview();
}

$('table').addEventListener('change', () => choose($('table').files[0]));
$('delimiter').addEventListener('change', () => table && preview());
$('sheet').addEventListener('change', () => table && preview());
$('header').addEventListener('change', () => table && preview());
$('skip').addEventListener('change', () => table && preview());
$('encoding').addEventListener('change', () => table && preview());
$('ragged').addEventListener('change', () => table && preview());
$('decimal-comma').addEventListener('change', () => table && preview());
$('two-mode').addEventListener('change', () => {
  $('mode-partition').disabled = !$('two-mode').checked;
});
$('convert').addEventListener('click', convert);
$('cancel').addEventListener('click', cancel);
const zone = $('drop-zone');
zone.addEventListener('dragover', (event) => {
  event.preventDefault();
  zone.classList.add('over');
});
zone.addEventListener('dragleave', () => zone.classList.remove('over'));
zone.addEventListener('drop', (event) => {
  event.preventDefault();
  zone.classList.remove('over');
  choose(event.dataTransfer.files[0]);
});
// A table dropped anywhere else would make the browser open it in place of the page.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());
