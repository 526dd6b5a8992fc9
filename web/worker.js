// SPDX-License-Identifier: MIT
// One run of the engine, in a worker of its own: the page sends the table (the File itself) and the
// command line's arguments; the worker mounts the File read-only, runs the program as the command
// line would, and sends back its messages, its exit status and the files it wrote. The table is
// read in slices of the File as the engine asks for it, never copied whole; the worker reports the
// share read so far. Ending the worker (Cancel) ends the run and drops everything it wrote.
/* global createTabulink */
'use strict';

const kSlice = 4 << 20;  // the File is read in slices this big (small slices are slow)
const kProgressStep = 1 << 20;

// Reads from a File through a slice cache, and reports the farthest byte read.
function cachedReader(read, size) {
  let cache = null;
  let cacheStart = 0;
  let reported = 0;
  return function (stream, buffer, offset, length, position) {
    if (position >= size) return 0;
    const end = Math.min(position + length, size);
    let done = 0;
    while (position + done < end) {
      const at = position + done;
      if (cache === null || at < cacheStart || at >= cacheStart + cache.length) {
        cacheStart = at;
        cache = new Uint8Array(new FileReaderSync().readAsArrayBuffer(
            stream.node.contents.slice(at, Math.min(at + kSlice, size))));
      }
      const from = at - cacheStart;
      const n = Math.min(end - at, cache.length - from);
      buffer.set(cache.subarray(from, from + n), offset + done);
      done += n;
    }
    if (position + done - reported >= kProgressStep || position + done === size) {
      reported = position + done;
      postMessage({type: 'progress', read: reported, size});
    }
    return done;
  };
}

onmessage = async (event) => {
  const {file, name, args} = event.data;
  const lines = [];
  const module = await createTabulink({
    print: (text) => lines.push({stream: 'out', text}),
    printErr: (text) => lines.push({stream: 'err', text}),
  });
  const {FS, WORKERFS} = module;
  // The table as /table/NAME, and the run in /run, where NAME leads to it: the messages then name
  // the table as the command line in its folder would.
  FS.mkdir('/table');
  FS.mount(WORKERFS, {files: [new File([file], name)]}, '/table');
  FS.mkdir('/run');
  FS.chdir('/run');
  FS.symlink('/table/' + name, '/run/' + name);
  const node = FS.lookupPath('/table/' + name).node;
  node.stream_ops = Object.assign({}, node.stream_ops,
      {read: cachedReader(node.stream_ops.read, file.size)});
  let status;
  try {
    status = module.callMain(args);
  } catch (error) {
    // EXIT_RUNTIME ends the program with an exception that carries the status.
    status = error && typeof error.status === 'number' ? error.status : -1;
    if (status === -1) lines.push({stream: 'err', text: 'tabulink: ' + String(error)});
  }
  const outputs = [];
  for (const entry of FS.readdir('/run')) {
    if (entry === '.' || entry === '..' || entry === name) continue;
    const data = FS.readFile('/run/' + entry);
    outputs.push({name: entry, data: data.buffer});
  }
  postMessage({type: 'done', status, lines, outputs}, outputs.map((o) => o.data));
};
