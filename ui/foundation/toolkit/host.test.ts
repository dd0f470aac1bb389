import { beforeEach, describe, expect, it } from 'vitest';
import { deferred, emitHostEvent, installFakeHost, type FakeHost } from '../testing/fakeHost';
import { api } from './api';
import { auth } from './auth';
import { pickFile, pickImages, savePdfAndOpen } from './dialogs';
import { CallCancelled, errorText, invoke, type Progress } from './host';

let host: FakeHost;

beforeEach(() => {
  host = installFakeHost();
});

describe('invoke', () => {
  it('sends JSON text keeping member order and parses the JSON answer', async () => {
    let sent = '';
    window.webkit = {
      messageHandlers: {
        velmar: {
          postMessage: async (message: string) => {
            sent = message;
            return '{"b":1,"a":[true,null]}';
          },
        },
      },
    };
    const answer = await invoke('api_request', { method: 'POST', path: '/api/v1/x', body: { zeta: 1, alpha: 2 } });
    expect(sent).toBe('{"cmd":"api_request","args":{"method":"POST","path":"/api/v1/x","body":{"zeta":1,"alpha":2}}}');
    expect(answer).toEqual({ b: 1, a: [true, null] });
  });

  it.each([
    ['a text reason', 'Неверный email или пароль', 'Неверный email или пароль'],
    ['an Error', new Error('Сервер недоступен'), 'Сервер недоступен'],
  ])('fails with the host sentence unchanged when rejected with %s', async (_, reason, text) => {
    host.on('logout', () => {
      throw reason instanceof Error ? reason : new Error(reason);
    });
    const failure = await invoke('logout').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect(errorText(failure)).toBe(text);
  });

  it('fails with a sentence when there is no host', async () => {
    window.webkit = undefined;
    await expect(invoke('auth_status')).rejects.toThrow('Нет связи с приложением');
  });
});

describe('api', () => {
  it.each([
    [() => api.get('/api/v1/objects?page=1&pageSize=20'), 'GET', '/api/v1/objects?page=1&pageSize=20', null],
    [() => api.post('/api/v1/leads', { name: 'А' }), 'POST', '/api/v1/leads', { name: 'А' }],
    [() => api.post('/api/v1/objects/1/publish'), 'POST', '/api/v1/objects/1/publish', null],
    [() => api.put('/api/v1/offices/2', { title: 'Б' }), 'PUT', '/api/v1/offices/2', { title: 'Б' }],
    [() => api.put('/api/v1/offices/2'), 'PUT', '/api/v1/offices/2', null],
    [() => api.patch('/api/v1/tasks/3', { status: 'Done' }), 'PATCH', '/api/v1/tasks/3', { status: 'Done' }],
    [() => api.patch('/api/v1/tasks/3'), 'PATCH', '/api/v1/tasks/3', null],
    [() => api.del('/api/v1/tasks/3'), 'DELETE', '/api/v1/tasks/3', null],
  ])('%#: %s sends api_request with method, path and body', async (call, method, path, body) => {
    host.on('api_request', () => ({ ok: true }));
    await expect(call()).resolves.toEqual({ ok: true });
    expect(host.calls).toEqual([{ cmd: 'api_request', args: { method, path, body } }]);
  });

  it('uploads a local file as the "file" field unless told otherwise', async () => {
    host.on('api_upload', () => null);
    await api.upload('/api/v1/objects/5/photos', '/home/u/a.jpg');
    await api.upload('/api/v1/me/avatar', '/home/u/b.png', 'avatar');
    expect(host.callsOf('api_upload').map((c) => c.args)).toEqual([
      { path: '/api/v1/objects/5/photos', filePath: '/home/u/a.jpg', field: 'file' },
      { path: '/api/v1/me/avatar', filePath: '/home/u/b.png', field: 'avatar' },
    ]);
  });
});

describe('auth', () => {
  it.each([
    [true, true],
    [false, false],
    [null, false],
  ])('status answer %j reads as %j', async (answer, signedIn) => {
    host.on('auth_status', () => answer);
    await expect(auth.status()).resolves.toBe(signedIn);
  });

  it('login and logout send their commands', async () => {
    host.on('login', () => null);
    host.on('logout', () => null);
    await auth.login('a@b.ru', ' pw ');
    await auth.logout();
    expect(host.calls).toEqual([
      { cmd: 'login', args: { email: 'a@b.ru', password: ' pw ' } },
      { cmd: 'logout', args: {} },
    ]);
  });
});

describe('dialogs', () => {
  const imageFilter = { name: 'Изображения', extensions: ['jpg', 'jpeg', 'png', 'webp', 'gif', 'heic'] };

  it.each([
    [null, []],
    ['/p/a.jpg', ['/p/a.jpg']],
    [['/p/a.jpg', '/p/b.png'], ['/p/a.jpg', '/p/b.png']],
    [[], []],
  ])('pickImages turns the answer %j into %j', async (answer, paths) => {
    host.on('plugin:dialog|open', () => answer);
    await expect(pickImages()).resolves.toEqual(paths);
    await pickImages(false);
    expect(host.callsOf('plugin:dialog|open').map((c) => c.args)).toEqual([
      { options: { multiple: true, filters: [imageFilter] } },
      { options: { multiple: false, filters: [imageFilter] } },
    ]);
  });

  it.each([
    [null, null],
    ['/p/doc.pdf', '/p/doc.pdf'],
    [['/p/x.txt', '/p/y.txt'], '/p/x.txt'],
    [[], null],
  ])('pickFile turns the answer %j into %j', async (answer, path) => {
    host.on('plugin:dialog|open', () => answer);
    await expect(pickFile()).resolves.toBe(path);
    expect(host.calls[0]?.args).toEqual({ options: { multiple: false, filters: [] } });
  });

  describe('savePdfAndOpen', () => {
    beforeEach(() => {
      host.on('plugin:dialog|save', () => '/home/u/Объект 12.pdf');
      host.on('api_download', () => null);
      host.on('plugin:opener|open_path', () => null);
    });

    it('saves, downloads to the chosen path and opens it', async () => {
      await expect(savePdfAndOpen('/api/v1/objects/12/pdf', 'Объект 12.pdf')).resolves.toBe(true);
      expect(host.calls).toEqual([
        {
          cmd: 'plugin:dialog|save',
          args: { options: { defaultPath: 'Объект 12.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] } },
        },
        { cmd: 'api_download', args: { path: '/api/v1/objects/12/pdf', savePath: '/home/u/Объект 12.pdf' } },
        { cmd: 'plugin:opener|open_path', args: { path: '/home/u/Объект 12.pdf' } },
      ]);
    });

    it('gives false and downloads nothing when the user cancels', async () => {
      host.on('plugin:dialog|save', () => null);
      await expect(savePdfAndOpen('/api/v1/objects/12/pdf', 'a.pdf')).resolves.toBe(false);
      expect(host.callsOf('api_download')).toEqual([]);
    });

    it('lets a failed download through but ignores a failure to open the file', async () => {
      host.on('plugin:opener|open_path', () => {
        throw new Error('нет приложения для PDF');
      });
      await expect(savePdfAndOpen('/api/v1/x', 'a.pdf')).resolves.toBe(true);
      host.on('api_download', () => {
        throw new Error('Ошибка 500');
      });
      await expect(savePdfAndOpen('/api/v1/x', 'a.pdf')).rejects.toThrow('Ошибка 500');
    });
  });
});

describe('calls the host can cancel or report on', () => {
  it('carry an id only when asked, and receive only their own progress', async () => {
    const held = deferred<unknown>();
    host.on('api_upload', () => held.promise);
    host.on('api_request', () => ({}));
    await api.get('/api/v1/leads');
    expect(host.callsOf('api_request')[0]!.args).toEqual({ method: 'GET', path: '/api/v1/leads', body: null });

    const seen: Progress[] = [];
    const upload = api.upload('/api/v1/photos', '/tmp/a.jpg', 'file', { onProgress: (p) => seen.push(p) });
    await Promise.resolve();
    const id = host.callsOf('api_upload')[0]!.args.requestId;
    expect(typeof id).toBe('string');
    emitHostEvent('progress', { requestId: id, done: 10, total: 100 });
    emitHostEvent('progress', { requestId: 'someone-else', done: 99, total: 100 });
    emitHostEvent('progress', { requestId: id, done: 100, total: 100 });
    held.resolve({ id: 1 });
    await expect(upload).resolves.toEqual({ id: 1 });
    emitHostEvent('progress', { requestId: id, done: 100, total: 100 }); // after the answer: ignored
    expect(seen).toEqual([
      { done: 10, total: 100 },
      { done: 100, total: 100 },
    ]);
  });

  it('fail with CallCancelled at once when aborted, and tell the host which call to drop', async () => {
    host.on('api_request', () => new Promise(() => {}));
    host.on('cancel_request', () => null);
    const controller = new AbortController();
    const load = api.get('/api/v1/objects', { signal: controller.signal });
    await Promise.resolve();
    const { requestId } = host.callsOf('api_request')[0]!.args;
    controller.abort();
    await expect(load).rejects.toBeInstanceOf(CallCancelled);
    expect(host.callsOf('cancel_request').map((c) => c.args)).toEqual([{ requestId }]);

    // Aborted before it left: nothing is sent at all.
    const sent = host.calls.length;
    await expect(api.get('/api/v1/objects', { signal: controller.signal })).rejects.toBeInstanceOf(CallCancelled);
    expect(host.calls.length).toBe(sent);
  });
});
