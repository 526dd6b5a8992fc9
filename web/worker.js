// SPDX-License-Identifier: MIT
// One run of the engine, in a worker of its own: the page sends the files to read (the table, and a
// vertex table if any: the Files themselves) and the command line's arguments; the worker mounts
// the Files read-only, runs the program as the command line would, and sends back its messages,
// its exit status and the files it wrote, as Blobs. Each File is read in slices as the engine asks
// for it, never copied whole; the worker reports the share of the table read so far. Ending the worker (Cancel) ends the run and drops all it wrote.
/* global createTabulink */
'use strict';

const kSlice = 16 << 20;  // the File is read in slices this big (small slices are slow)
const kProgressStep = 1 << 20;

const kInputOutputError = 29;  // EIO of the module's C library

// Reads from a File through a slice cache, and reports the farthest byte read. A File that cannot
// be read (gone, or changed since it was chosen) is an I/O error of the file, as on a disk.
// `reports`: whether this file's progress is posted.
function cachedReader(FS, size, reports) {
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
        try {
          cache = new Uint8Array(new FileReaderSync().readAsArrayBuffer(
              stream.node.contents.slice(at, Math.min(at + kSlice, size))));
        } catch (error) {
          cache = null;
          throw new FS.ErrnoError(kInputOutputError);
        }
      }
      const from = at - cacheStart;
      const n = Math.min(end - at, cache.length - from);
      buffer.set(cache.subarray(from, from + n), offset + done);
      done += n;
    }
    if (reports && (position + done - reported >= kProgressStep || position + done === size)) {
      reported = position + done;
      postMessage({type: 'progress', read: reported, size});
    }
    return done;
  };
}

const kChunk = 1 << 20;

// Keeps the in-memory files (the engine's temporary edge file, the network and its side files) in
// chunks of kChunk bytes. The in-memory file system would keep each file in one array and copy it
// into a larger one as it grows, which for large networks costs more time than the conversion and
// twice the memory. A file's chunks become the parts of its Blob at the end, without a copy here.
function useChunkedFiles(FS) {
  const MEMFS = FS.filesystems.MEMFS;
  const ops = MEMFS.ops_table.file.stream;
  const kNoSpace = 51;  // ENOSPC of the module's C library
  const reserve = (node, size) => {
    if (!node.chunks) node.chunks = [];
    try {
      while (node.chunks.length * kChunk < size) node.chunks.push(new Uint8Array(kChunk));
    } catch (error) {
      // The browser has no memory left: the engine reports the file as on a full disk.
      throw new FS.ErrnoError(kNoSpace);
    }
  };
  const copy = (node, position, length, each) => {
    for (let done = 0; done < length;) {
      const at = position + done;
      const chunk = node.chunks[Math.floor(at / kChunk)];
      const within = at % kChunk;
      const n = Math.min(length - done, kChunk - within);
      each(chunk, within, done, n);
      done += n;
    }
  };
  ops.read = (stream, buffer, offset, length, position) => {
    const node = stream.node;
    if (position >= node.usedBytes) return 0;
    const size = Math.min(node.usedBytes - position, length);
    copy(node, position, size, (chunk, within, done, n) =>
      buffer.set(chunk.subarray(within, within + n), offset + done));
    return size;
  };
  ops.write = (stream, buffer, offset, length, position) => {
    if (length === 0) return 0;
    const node = stream.node;
    node.timestamp = Date.now();
    reserve(node, position + length);
    copy(node, position, length, (chunk, within, done, n) =>
      chunk.set(buffer.subarray(offset + done, offset + done + n), within));
    node.usedBytes = Math.max(node.usedBytes, position + length);
    return length;
  };
  ops.allocate = (stream, offset, length) => {
    reserve(stream.node, offset + length);
    stream.node.usedBytes = Math.max(stream.node.usedBytes, offset + length);
  };
  MEMFS.expandFileStorage = reserve;
  MEMFS.resizeFileStorage = (node, size) => {
    reserve(node, size);
    if (size < node.usedBytes) {
      // The bytes past the end read as zero should the file grow again.
      node.chunks.length = Math.ceil(size / kChunk);
      if (size % kChunk !== 0) node.chunks[node.chunks.length - 1].fill(0, size % kChunk);
    }
    node.usedBytes = size;
  };
  MEMFS.getFileDataAsTypedArray = (node) => {
    const data = new Uint8Array(node.usedBytes);
    copy(node, 0, node.usedBytes, (chunk, within, done, n) =>
      data.set(chunk.subarray(within, within + n), done));
    return data;
  };
}

// The file at `path` of the in-memory file system as a Blob of its chunks.
function fileBlob(FS, path) {
  const node = FS.lookupPath(path).node;
  const parts = [];
  for (let at = 0; at < node.usedBytes; at += kChunk) {
    const chunk = node.chunks[at / kChunk];
    parts.push(at + kChunk <= node.usedBytes ? chunk : chunk.subarray(0, node.usedBytes - at));
  }
  return new Blob(parts);
}

onmessage = async (event) => {
  const {files, args} = event.data;
  const lines = [];
  const module = await createTabulink({
    print: (text) => lines.push({stream: 'out', text}),
    printErr: (text) => lines.push({stream: 'err', text}),
  });
  const {FS, WORKERFS} = module;
  useChunkedFiles(FS);
  // The files as /table/NAME, and the run in /run, where NAME leads to each: the messages then
  // name the files as the command line in their folder would. The progress is that of the first
  // file, the table.
  FS.mkdir('/table');
  FS.mount(WORKERFS, {files: files.map(({file, name}) => new File([file], name))}, '/table');
  FS.mkdir('/run');
  FS.chdir('/run');
  files.forEach(({file, name}, i) => {
    FS.symlink('/table/' + name, '/run/' + name);
    const node = FS.lookupPath('/table/' + name).node;
    const read = cachedReader(FS, file.size, i === 0);
    node.stream_ops = Object.assign({}, node.stream_ops, {read});
  });
  let status;
  try {
    status = module.callMain(args);
  } catch (error) {
    // EXIT_RUNTIME ends the program with an exception that carries the status.
    status = error && typeof error.status === 'number' ? error.status : -1;
    if (status === -1) lines.push({stream: 'err', text: 'tabulink: ' + String(error)});
  }
  const inputs = new Set(files.map(({name}) => name));
  const outputs = [];
  for (const entry of FS.readdir('/run')) {
    if (entry === '.' || entry === '..' || inputs.has(entry)) continue;
    outputs.push({name: entry, data: fileBlob(FS, '/run/' + entry)});
  }
  postMessage({type: 'done', status, lines, outputs});
};
