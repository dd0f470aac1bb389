import { describe, expect, it } from 'vitest';
import { mailtoHref, telHref } from './contactLinks';

describe('telHref', () => {
  it.each([
    ['+7 (999) 123-45-67', 'tel:+79991234567'],
    ['8 999 123 45 67', 'tel:+79991234567'],
    ['79991234567', 'tel:+79991234567'],
    ['+44 20 7946 0958', 'tel:+442079460958'],
    ['123-45', 'tel:12345'],
    ['  +7 999 1234567 ', 'tel:+79991234567'],
    ['', null],
    [null, null],
    [undefined, null],
    ['нет', null],
    ['12', null],
  ])('%j gives %j', (phone, href) => {
    expect(telHref(phone)).toBe(href);
  });
});

describe('mailtoHref', () => {
  it.each([
    ['anna@example.ru', 'mailto:anna@example.ru'],
    [' anna.b@mail.example.com ', 'mailto:anna.b@mail.example.com'],
    ['anna@localhost', null],
    ['anna example.ru', null],
    ['anna@@example.ru', null],
    ['anna@example.ru?cc=boss@example.ru', null],
    ['anna@example.ru&body=x', null],
    ['<anna@example.ru>', null],
    ['', null],
    [null, null],
  ])('%j gives %j', (email, href) => {
    expect(mailtoHref(email)).toBe(href);
  });
});
