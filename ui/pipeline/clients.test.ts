import { describe, expect, it } from 'vitest';
import { clientFormOf, clientLeads, clientSaveBody, clientsListPath } from './clients';

describe('clients list query', () => {
  it.each([
    ['', 1, '/api/v1/clients?page=1&pageSize=20'],
    ['', 4, '/api/v1/clients?page=4&pageSize=20'],
    ['Иван', 1, '/api/v1/clients?q=%D0%98%D0%B2%D0%B0%D0%BD&page=1&pageSize=20'],
    // Sent as typed: spaces are kept, not trimmed.
    ['   ', 2, '/api/v1/clients?q=+++&page=2&pageSize=20'],
    ['+7 (999) 1&2', 1, '/api/v1/clients?q=%2B7+%28999%29+1%262&page=1&pageSize=20'],
  ])('search %j on page %i', (search, page, path) => {
    expect(clientsListPath(search, page)).toBe(path);
  });
});

describe('client save body', () => {
  it.each([
    [
      'a loaded client with nulls goes back with nulls',
      { name: 'Анна', phone: null, email: null, notes: null },
      '{"name":"Анна","phone":null,"email":null,"notes":null}',
    ],
    [
      'fields missing from the answer count as empty',
      { name: 'Анна' },
      '{"name":"Анна","phone":null,"email":null,"notes":null}',
    ],
    [
      'an empty name is sent as the empty text',
      { name: '', phone: '+7 999', email: 'a@b.ru', notes: ' ' },
      '{"name":"","phone":"+7 999","email":"a@b.ru","notes":" "}',
    ],
  ])('%s', (_, client, json) => {
    expect(JSON.stringify(clientSaveBody(clientFormOf(client)))).toBe(json);
  });

  it('reads an absent or null lead list as empty', () => {
    expect(clientLeads({ name: 'A' })).toEqual([]);
    expect(clientLeads({ name: 'A', leads: null })).toEqual([]);
  });
});
