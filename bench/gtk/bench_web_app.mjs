// The page every contender of the start-up benchmark loads: the shell (through its loader and
// probe), the bare WebKitGTK window and `chromium --app`. Node built-ins only.
//
//   node bench_web_app.mjs --host 127.0.0.2 --port 47813
//
// Prints {"port":P} first, then {"request":"METHOD /path","at":EPOCH_MS} per request and {"report":{name,value}}
// per result the page POSTs to /report, the protocol of tests/e2e/fixtures/web_app_server.mjs, so
// the benchmark reads it with the same client. Exits when stdin closes.
//
// The page is served cross-origin isolated (COOP same-origin + COEP require-corp), so
// performance.now() keeps its fine resolution. It reports:
//   "loaded"  {epochMs}: its load event on the wall clock (timeOrigin + now), the clock the
//             benchmark stamps its exec with; {isolated}: whether the fine clock is on
//   then waits on GET /go, which the benchmark releases (POST /control/go) once it has read the
//   memory of the idle page, and times its calls:
//   "invoke"  {cases: [{name, p50Ms, p99Ms, perSecond}]}: 1000 sequential calls each timed alone,
//             then 1000 calls in flight at once (the median of three bursts)
import http from 'node:http';
import { once } from 'node:events';
import { parseArgs } from 'node:util';
import { handleReport } from '../../tests/e2e/fixtures/report_route.mjs';

const { values: options } = parseArgs({
  options: {
    host: { type: 'string', default: '127.0.0.2' },
    port: { type: 'string', default: '0' },
  },
});

function emit(object) {
  process.stdout.write(`${JSON.stringify(object)}\n`);
}

const pageScript = `
const stamp = () => performance.timeOrigin + performance.now();
const report = (name, value) => fetch('/report', { method: 'POST', body: JSON.stringify({ name, value }) });
const bridge = window.__FW_INTERNALS__;
const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.bench;
const cases = bridge ? [
  ['plugin:event|unlisten', () => bridge.invoke('plugin:event|unlisten', { event: 'bench', eventId: 0 })],
  ['set_keep_in_background', () => bridge.invoke('set_keep_in_background', { enabled: false })],
] : handler ? [['raw script message', () => handler.postMessage('ping')]] : [];
const CALLS = 1000;
const at = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
async function measure(call) {
  for (let i = 0; i < 100; ++i) await call();
  const samples = new Float64Array(CALLS);
  for (let i = 0; i < CALLS; ++i) {
    const start = performance.now();
    await call();
    samples[i] = performance.now() - start;
  }
  samples.sort();
  const rates = [];
  for (let burst = 0; burst < 3; ++burst) {
    const start = performance.now();
    await Promise.all(Array.from({ length: CALLS }, call));
    rates.push(CALLS / ((performance.now() - start) / 1000));
  }
  rates.sort((a, b) => a - b);
  return { p50Ms: at(samples, 0.5), p99Ms: at(samples, 0.99), perSecond: rates[1] };
}
addEventListener('load', async () => {
  const loadedAt = stamp();
  await report('loaded', { epochMs: loadedAt, isolated: self.crossOriginIsolated === true });
  await fetch('/go');
  const results = [];
  for (const [name, call] of cases) results.push({ name, ...(await measure(call)) });
  await report('invoke', { cases: results });
});
`;

const page = `<!doctype html>
<html><head><meta charset="utf-8"><title>Bench web app</title>
<style>html,body{margin:0;height:100%;background:#fff;font:16px sans-serif}</style></head>
<body><p>Bench web app</p><script src="/bench.js"></script></body></html>`;

let goRelease = null;
let goReleased = false;

function handler(request, response) {
  const url = new URL(request.url, 'http://bench');
  emit({ request: `${request.method} ${url.pathname}`, at: performance.timeOrigin + performance.now() });
  const send = (status, type, body) => {
    response.writeHead(status, {
      'content-type': type,
      'cache-control': 'no-store',
      'cross-origin-opener-policy': 'same-origin',
      'cross-origin-embedder-policy': 'require-corp',
      'cross-origin-resource-policy': 'same-origin',
    });
    response.end(request.method === 'HEAD' ? undefined : body);
  };
  if (url.pathname === '/report' && request.method === 'POST') {
    handleReport(request, response, emit);
    return;
  }
  if (url.pathname === '/go') {
    if (goReleased) return send(204, 'text/plain', '');
    goRelease = () => send(204, 'text/plain', '');
    return;
  }
  if (url.pathname === '/control/go' && request.method === 'POST') {
    goReleased = true;
    if (goRelease) goRelease();
    goRelease = null;
    response.writeHead(204);
    response.end();
    return;
  }
  if (url.pathname === '/login') return send(200, 'text/html', '<!doctype html><title>Sign in</title>');
  if (url.pathname === '/bench.js') return send(200, 'text/javascript', pageScript);
  if (url.pathname === '/favicon.ico') return send(404, 'text/plain', 'none');
  return send(200, 'text/html', page);
}

const server = http.createServer(handler);
server.listen(Number.parseInt(options.port, 10) || 0, options.host);
await once(server, 'listening');
emit({ port: server.address().port });

process.stdin.resume();
process.stdin.on('end', () => process.exit(0));
process.stdin.on('error', () => process.exit(0));
