import { describe, expect, it } from 'vitest';
import { installFakeHost } from '../testing/fakeHost';
import { openExternal } from './dialogs';
import { httpUrl } from './urls';

describe('httpUrl', () => {
  it.each([
    ['https://cdn.example.ru/p/1.jpg', 'https://cdn.example.ru/p/1.jpg'],
    ['http://127.0.0.1:8787/media/1.jpg', 'http://127.0.0.1:8787/media/1.jpg'],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['data:text/html,<b>x</b>', null],
    ['/media/1.jpg', null],
    ['', null],
    [null, null],
    [undefined, null],
  ])('%j → %j', (address, expected) => {
    expect(httpUrl(address)).toBe(expected);
  });
});

describe('openExternal', () => {
  it.each([
    ['https://pay.example.ru/c/1', true],
    ['file:///usr/bin/xterm', false],
    ['javascript:alert(1)', false],
  ])('%s reaches the opener: %s', async (url, opened) => {
    const host = installFakeHost({ 'plugin:opener|open_url': () => null });
    const result = openExternal(url);
    if (opened) await expect(result).resolves.toBeUndefined();
    else await expect(result).rejects.toThrow('Недопустимый адрес ссылки');
    expect(host.callsOf('plugin:opener|open_url').length).toBe(opened ? 1 : 0);
  });
});
