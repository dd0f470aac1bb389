import { describe, expect, it } from 'vitest';
import {
  activityHead,
  assignBody,
  commentBody,
  createLeadBody,
  emptyLeadFilters,
  leadsListPath,
  newLeadForm,
  type LeadFilters,
} from './leads';

describe('list query', () => {
  it.each<[Partial<LeadFilters>, number, string]>([
    [{}, 1, '/api/v1/leads?page=1&pageSize=20'],
    [{ status: 'InProgress' }, 1, '/api/v1/leads?status=InProgress&page=1&pageSize=20'],
    [{ manager: '7' }, 3, '/api/v1/leads?manager=7&page=3&pageSize=20'],
    [{ status: 'Spam', manager: 'u 2&x' }, 2, '/api/v1/leads?status=Spam&manager=u+2%26x&page=2&pageSize=20'],
  ])('%o on page %i', (filters, page, path) => {
    expect(leadsListPath({ ...emptyLeadFilters(), ...filters }, page)).toBe(path);
  });
});

describe('creation body', () => {
  it.each([
    [
      'an untouched form',
      {},
      '{"contactName":"","phone":null,"email":null,"message":null,"source":"Manual","objectId":null,"consentGiven":true,"assignedManagerId":null}',
    ],
    [
      'every field filled, a name of spaces as typed',
      {
        contactName: '  ',
        phone: '+7 (999) 123-45-67',
        email: 'a@b.ru',
        message: ' Перезвонить ',
        source: 'Avito',
        consentGiven: false,
        assignedManagerId: 4,
      },
      '{"contactName":"  ","phone":"+7 (999) 123-45-67","email":"a@b.ru","message":" Перезвонить ","source":"Avito","objectId":null,"consentGiven":false,"assignedManagerId":4}',
    ],
    [
      'a member id given as text stays text',
      { contactName: 'Анна', assignedManagerId: 'u-2' },
      '{"contactName":"Анна","phone":null,"email":null,"message":null,"source":"Manual","objectId":null,"consentGiven":true,"assignedManagerId":"u-2"}',
    ],
  ])('%s', (_name, changes, json) => {
    expect(JSON.stringify(createLeadBody({ ...newLeadForm(), ...changes }))).toBe(json);
  });
});

describe('change bodies', () => {
  it.each([
    [5, '{"managerId":"5"}'],
    ['u-2', '{"managerId":"u-2"}'],
    [null, '{"managerId":""}'],
  ])('assign %j', (id, json) => {
    expect(JSON.stringify(assignBody(id))).toBe(json);
  });

  it('sends a comment without the spaces around it', () => {
    expect(commentBody('  Перезвонить в 18:00 \n')).toEqual({ text: 'Перезвонить в 18:00' });
  });
});

describe('history line', () => {
  it.each([
    [{ at: '2024-03-05T09:07:00Z', type: 'StatusChanged' }, '05.03.2024, 12:07 · StatusChanged'],
    [{ at: '', type: 'Comment', text: 'x' }, '— · Comment'],
  ])('%o', (activity, line) => {
    expect(activityHead(activity)).toBe(line);
  });
});
