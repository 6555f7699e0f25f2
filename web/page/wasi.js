// The few system calls the page's module makes, over files held in memory: a directory "/" of
// named byte arrays, read only, and the standard streams collected as text.
class TxWasi {
  constructor() {
    this.files = new Map();
    this.open = new Map();
    this.nextFd = 4;
    this.output = '';
    this.memory = null;
    const E = { SUCCESS: 0, BADF: 8, INVAL: 28, NOENT: 44, NOSYS: 52 };
    const view = () => new DataView(this.memory.buffer);
    const bytes = () => new Uint8Array(this.memory.buffer);
    const text = (ptr, len) => new TextDecoder().decode(bytes().subarray(ptr, ptr + len));
    const iovecs = (ptr, count) => {
      const list = [];
      for (let i = 0; i < count; i++) list.push([view().getUint32(ptr + 8 * i, true), view().getUint32(ptr + 8 * i + 4, true)]);
      return list;
    };
    const readInto = (file, position, iovs, count) => {
      let done = 0;
      for (const [at, len] of iovecs(iovs, count)) {
        const part = file.subarray(Math.min(position + done, file.length), Math.min(position + done + len, file.length));
        bytes().set(part, at);
        done += part.length;
        if (part.length < len) break;
      }
      return done;
    };
    this.imports = {
      args_get: () => E.SUCCESS,
      args_sizes_get: (argc, size) => { view().setUint32(argc, 0, true); view().setUint32(size, 0, true); return E.SUCCESS; },
      environ_get: () => E.SUCCESS,
      environ_sizes_get: (count, size) => { view().setUint32(count, 0, true); view().setUint32(size, 0, true); return E.SUCCESS; },
      clock_time_get: (id, precision, out) => { view().setBigUint64(out, BigInt(Math.round(performance.now() * 1e6)), true); return E.SUCCESS; },
      random_get: (ptr, len) => { crypto.getRandomValues(bytes().subarray(ptr, ptr + len)); return E.SUCCESS; },
      fd_prestat_get: (fd, out) => {
        if (fd !== 3) return E.BADF;
        view().setUint8(out, 0);
        view().setUint32(out + 4, 1, true);
        return E.SUCCESS;
      },
      fd_prestat_dir_name: (fd, ptr, len) => {
        if (fd !== 3) return E.BADF;
        bytes()[ptr] = 0x2f;
        return E.SUCCESS;
      },
      fd_fdstat_get: (fd, out) => {
        const type = fd <= 2 ? 2 : fd === 3 ? 3 : this.open.has(fd) ? 4 : -1;
        if (type < 0) return E.BADF;
        view().setUint8(out, type);
        view().setUint16(out + 2, 0, true);
        view().setBigUint64(out + 8, 0xffffffffn, true);
        view().setBigUint64(out + 16, 0xffffffffn, true);
        return E.SUCCESS;
      },
      fd_filestat_get: (fd, out) => {
        const handle = this.open.get(fd);
        if (!handle && fd !== 3) return E.BADF;
        for (let i = 0; i < 64; i += 8) view().setBigUint64(out + i, 0n, true);
        view().setUint8(out + 16, handle ? 4 : 3);
        view().setBigUint64(out + 24, 1n, true);
        view().setBigUint64(out + 32, BigInt(handle ? handle.file.length : 0), true);
        return E.SUCCESS;
      },
      path_open: (dirFd, dirFlags, pathPtr, pathLen, oflags, rightsBase, rightsInheriting, fdFlags, fdOut) => {
        if (dirFd !== 3) return E.BADF;
        const file = this.files.get(text(pathPtr, pathLen));
        if (!file) return E.NOENT;
        const fd = this.nextFd++;
        this.open.set(fd, { file, position: 0 });
        view().setUint32(fdOut, fd, true);
        return E.SUCCESS;
      },
      fd_close: (fd) => (this.open.delete(fd) ? E.SUCCESS : E.BADF),
      fd_read: (fd, iovs, count, nread) => {
        const handle = this.open.get(fd);
        if (!handle) return E.BADF;
        const done = readInto(handle.file, handle.position, iovs, count);
        handle.position += done;
        view().setUint32(nread, done, true);
        return E.SUCCESS;
      },
      fd_pread: (fd, iovs, count, offset, nread) => {
        const handle = this.open.get(fd);
        if (!handle) return E.BADF;
        view().setUint32(nread, readInto(handle.file, Number(offset), iovs, count), true);
        return E.SUCCESS;
      },
      fd_seek: (fd, offset, whence, out) => {
        const handle = this.open.get(fd);
        if (!handle) return E.BADF;
        const base = whence === 0 ? 0 : whence === 1 ? handle.position : handle.file.length;
        const position = base + Number(offset);
        if (position < 0) return E.INVAL;
        handle.position = position;
        view().setBigUint64(out, BigInt(position), true);
        return E.SUCCESS;
      },
      fd_write: (fd, iovs, count, nwritten) => {
        let done = 0;
        for (const [at, len] of iovecs(iovs, count)) {
          if (fd === 1 || fd === 2) this.output += text(at, len);
          done += len;
        }
        view().setUint32(nwritten, done, true);
        return fd === 1 || fd === 2 ? E.SUCCESS : E.BADF;
      },
      fd_fdstat_set_flags: (fd) => (fd <= 3 || this.open.has(fd) ? E.SUCCESS : E.BADF),
      proc_exit: (code) => { throw new Error('the module stopped with code ' + code); },
    };
    // Any other call the module makes is not supported here.
    this.imports = new Proxy(this.imports, { get: (calls, name) => calls[name] ?? (() => E.NOSYS) });
  }
}
