import { describe, expect, it } from 'vitest';
import { deleteOfficeQuestion, newOfficeForm, officeBody, officeFormOf, officeSave } from './offices';

describe('office body', () => {
  it.each([
    ['a new office with only a name', { ...newOfficeForm(), name: 'Химки' }, '{"name":"Химки","isHeadOffice":false,"phone":null,"headUserId":null}'],
    [
      'an office edited: phone as typed, the head id as given',
      { ...officeFormOf({ id: 3, name: 'Центр', isHeadOffice: true, phone: '8 495 1', headUserId: 'u-5' }) },
      '{"name":"Центр","isHeadOffice":true,"phone":"8 495 1","headUserId":"u-5"}',
    ],
    ['a name of spaces, sent as typed', { ...newOfficeForm(), name: '   ' }, '{"name":"   ","isHeadOffice":false,"phone":null,"headUserId":null}'],
  ])('%s', (_, form, json) => {
    expect(JSON.stringify(officeBody(form))).toBe(json);
  });

  it('opens an office without phone and head empty, and an absent flag as false', () => {
    expect(officeFormOf({ id: 4, name: 'Юг', phone: null, headUserId: null })).toEqual({
      id: 4,
      name: 'Юг',
      isHeadOffice: false,
      phone: '',
      headUserId: null,
    });
  });

  it.each([
    [newOfficeForm(), { method: 'POST', path: '/api/v1/offices' }],
    [officeFormOf({ id: 7, name: 'Юг' }), { method: 'PUT', path: '/api/v1/offices/7' }],
  ])('saves with %#', (form, request) => {
    expect(officeSave(form)).toEqual(request);
  });

  it('asks before deleting with the name in quotes', () => {
    expect(deleteOfficeQuestion({ id: 1, name: 'Юг' })).toBe('Удалить офис «Юг»?');
  });
});
