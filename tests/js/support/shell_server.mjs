// Serves the shell folder to a browser the way the program's local origin does: each file with
// its content type, and the HTML pages with the program's content-security policy, whose
// "script-src" lists the SHA-256 hashes of the embedded scripts. A second listener stands in for
// the web application. Both listen on 127.0.0.1, port 0.
import { createHash } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import http from 'node:http';
import { once } from 'node:events';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const shellDir = path.resolve(here, '../../../shell');

const BASE_POLICY = "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'";
const HASHED_SCRIPTS = ['loader.js', 'quick-ask-logic.js', 'quick-ask.js'];
const CONTENT_TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.png': 'image/png',
};

export function pagePolicy() {
  const hashes = HASHED_SCRIPTS.map((name) => {
    const digest = createHash('sha256').update(readFileSync(path.join(shellDir, name)));
    return `'sha256-${digest.digest('base64')}'`;
  });
  return [BASE_POLICY, ...hashes].join(' ');
}

function serveShell(req, res) {
  const name = new URL(req.url, 'http://shell').pathname.replace(/^\/+/, '') || 'index.html';
  const file = path.join(shellDir, name);
  if (name.includes('..') || !existsSync(file)) {
    res.writeHead(404).end();
    return;
  }
  const type = CONTENT_TYPES[path.extname(name)] ?? 'application/octet-stream';
  const headers = { 'Content-Type': type, 'Cache-Control': 'no-store' };
  if (type === 'text/html') headers['Content-Security-Policy'] = pagePolicy();
  res.writeHead(200, headers).end(readFileSync(file));
}

function serveWebApp(req, res) {
  res
    .writeHead(200, { 'Content-Type': 'text/html' })
    .end(`<!doctype html><title>Web app</title><p id="where">${req.url}</p>`);
}

async function listen(handler) {
  const server = http.createServer(handler);
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

// { shellOrigin, webAppOrigin, close() }
export async function startServers() {
  const shell = await listen(serveShell);
  const webApp = await listen(serveWebApp);
  return {
    shellOrigin: shell.origin,
    webAppOrigin: webApp.origin,
    async close() {
      for (const { server } of [shell, webApp]) {
        server.closeAllConnections();
        server.close();
      }
    },
  };
}
