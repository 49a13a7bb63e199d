// Local servers for the web-app probe: one port per behaviour of "/login". Built-in modules only.
//
//   node probe_servers.mjs BEHAVIOUR...
//
// A BEHAVIOUR is a status code, with which "/login" answers any method (a 3xx carries Location
// "/elsewhere"), or "hang": "/login" is accepted and never answered (until /release). Listens on
// 127.0.0.1, port 0, once per behaviour, and prints {"BEHAVIOUR":PORT,...} as its first stdout
// line. Exits when stdin closes, so a test process that dies never leaves it behind.
//
// Every port also answers:
//   /requests        200 with [{"method","url"}...] of the "/login" requests it has seen
//   /held?count=N    200 once at least N "/login" requests are held by this port
//   /release         answers every held request with 200 and answers the count
//   anything else    404
import http from 'node:http';
import { once } from 'node:events';

function answer(res, status, body = '', headers = {}) {
  res.writeHead(status, {
    'Content-Type': 'text/plain',
    'Content-Length': String(Buffer.byteLength(body)),
    ...headers,
  });
  res.end(body);
}

function serve(behaviour) {
  const seen = [];
  const held = new Set();
  let waiters = [];
  const wake = () => {
    waiters = waiters.filter(({ count, res }) => {
      if (held.size < count) return true;
      answer(res, 200, String(held.size));
      return false;
    });
  };

  return http.createServer((req, res) => {
    const url = new URL(req.url, 'http://probe');
    if (url.pathname === '/login') {
      seen.push({ method: req.method, url: req.url });
      if (behaviour === 'hang') {
        held.add(res);
        res.on('close', () => held.delete(res));
        wake();
        return;
      }
      const status = Number(behaviour);
      const headers = status >= 300 && status < 400 ? { Location: '/elsewhere' } : {};
      answer(res, status, `status ${status}\n`, headers);
      return;
    }
    switch (url.pathname) {
      case '/requests':
        return answer(res, 200, JSON.stringify(seen), { 'Content-Type': 'application/json' });
      case '/held':
        waiters.push({ count: Number(url.searchParams.get('count') ?? '1'), res });
        return wake();
      case '/release': {
        const count = held.size;
        for (const parked of held) answer(parked, 200, 'released\n');
        held.clear();
        return answer(res, 200, String(count));
      }
      default:
        return answer(res, 404, 'no such route\n');
    }
  });
}

const behaviours = process.argv.slice(2);
if (behaviours.length === 0 || behaviours.some((b) => b !== 'hang' && !/^[1-5]\d\d$/.test(b))) {
  process.stderr.write('usage: node probe_servers.mjs (STATUS|hang)...\n');
  process.exit(2);
}
const ports = {};
for (const behaviour of behaviours) {
  const server = serve(behaviour);
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  ports[behaviour] = server.address().port;
}
process.stdout.write(`${JSON.stringify(ports)}\n`);

process.stdin.on('end', () => process.exit(0));
process.stdin.on('error', () => process.exit(0));
process.stdin.resume();
