// A batch of runs in a worker, so that the page stays responsive: it is sent the compiled
// module, the points file and the options; it answers with progress, then the clustering file or
// the reason there is none. The page cancels a batch by ending its worker.
if (typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope) {
  self.onmessage = async ({ data }) => {
    let last = 0;
    const module = new TxModule(data.compiled, (done, total) => {
      const now = performance.now();
      if (done === total || now - last > 50) {
        last = now;
        self.postMessage({ progress: [done, total] });
      }
      return true;
    });
    try {
      await module.start();
      const refused = module.loadPoints(data.name, data.bytes);
      if (refused !== null) return self.postMessage({ error: data.name + ': ' + refused });
      const started = performance.now();
      const result = module.makeBatch(data.options);
      result.milliseconds = performance.now() - started;
      self.postMessage(result, result.file ? [result.file.buffer] : []);
    } catch (error) {
      self.postMessage({ error: 'The batch stopped (' + error.message + ').' });
    }
  };
}
