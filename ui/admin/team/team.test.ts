import { describe, expect, it } from 'vitest';
import {
  activeBody,
  afterInvitation,
  contactsBody,
  contactsFormOf,
  defaultRoleCode,
  emptyInviteForm,
  inviteBody,
  officeChoices,
  roleOptions,
  type InviteForm,
  type TeamMember,
} from './team';
import { activityLine } from '../employee/teamActivity';

const ROLES = [
  { code: 'admin', name: 'Администратор' },
  { code: 'intern', name: 'Стажёр' },
  { code: 'viewer', name: 'Наблюдатель' },
];

describe('invitation', () => {
  const typed: InviteForm = {
    email: ' agent@velmar.ru',
    firstName: 'Иван',
    lastName: '',
    roleCode: 'intern',
    phone: '+7 (999) 123-45-67',
    officeId: 2,
    password: '',
  };

  it.each([
    [
      'a filled form: e-mail untrimmed, the fixed nulls, empty texts as null',
      typed,
      '{"email":" agent@velmar.ru","firstName":"Иван","lastName":null,"roleCode":"intern","phone":"+7 (999) 123-45-67","telegram":null,"instagram":null,"adminComment":null,"officeId":2,"password":null}',
    ],
    [
      'an office id as text and a password of its own',
      { ...emptyInviteForm('viewer'), email: 'a@b.ru', officeId: 'msk', password: 'secret1' },
      '{"email":"a@b.ru","firstName":null,"lastName":null,"roleCode":"viewer","phone":null,"telegram":null,"instagram":null,"adminComment":null,"officeId":"msk","password":"secret1"}',
    ],
  ])('%s', (_, form, json) => {
    expect(JSON.stringify(inviteBody(form))).toBe(json);
  });

  it('defaults to the last assignable role, none without roles', () => {
    expect(defaultRoleCode(ROLES)).toBe('viewer');
    expect(defaultRoleCode([])).toBe('');
  });

  it.each([
    ['nothing typed meanwhile: empty with the default role', typed, emptyInviteForm('viewer')],
    [
      'typed on while sending: the new text and choices stay',
      { ...typed, firstName: 'Пётр', roleCode: 'admin', officeId: 3 },
      { ...emptyInviteForm('admin'), firstName: 'Пётр', officeId: 3 },
    ],
  ])('after success, %s', (_, current, expected) => {
    expect(afterInvitation(current, typed, 'viewer')).toEqual(expected);
  });
});

describe('reading the answers', () => {
  it('labels roles by the table, else by their own name, in the order received', () => {
    expect(roleOptions(ROLES)).toEqual([
      ['admin', 'Администратор'],
      ['intern', 'Стажёр'],
      ['viewer', 'Наблюдатель'],
    ]);
  });

  it('keeps only id and name of an office, and reads null as no offices', () => {
    expect(officeChoices([{ id: 1, name: 'Центр', phone: '1', managerCount: 3 }])).toEqual([{ id: 1, name: 'Центр' }]);
    expect(officeChoices(null)).toEqual([]);
  });

  it.each([
    ['Suspended', true],
    ['Active', false],
    ['Invited', false],
  ])('a %s member is sent active %s', (status, active) => {
    expect(activeBody({ status } as TeamMember)).toEqual({ active });
  });
});

describe('employee contacts', () => {
  const bare: TeamMember = { id: 7, displayName: 'Без контактов', email: null, roleCode: 'manager', status: 'Active' };

  it.each([
    [
      'a member without contacts: every text null, office and flag as they were',
      contactsFormOf(bare),
      '{"firstName":null,"lastName":null,"phone":null,"telegram":null,"whatsApp":null,"instagram":null,"adminComment":null,"officeId":null,"isOfficeHead":false}',
    ],
    [
      'phones in the phone form, an office the list may lack, the head flag',
      contactsFormOf({
        ...bare,
        firstName: 'Анна',
        phone: '89991234567',
        whatsApp: '8 999 123 45 67',
        telegram: '@anna',
        adminComment: 'в отпуске',
        officeId: 42,
        isOfficeHead: true,
      }),
      '{"firstName":"Анна","lastName":null,"phone":"+7 (999) 123-45-67","telegram":"@anna","whatsApp":"+7 (999) 123-45-67","instagram":null,"adminComment":"в отпуске","officeId":42,"isOfficeHead":true}',
    ],
  ])('%s', (_, form, json) => {
    expect(JSON.stringify(contactsBody(form))).toBe(json);
  });
});

describe('activity line', () => {
  const at = '2025-03-01T09:00:00Z';
  it.each([
    [
      'a sign-in: no noun, no title',
      { action: 'login', entityType: null, title: null, details: null },
      { icon: '🔑', verb: 'Вход в систему', noun: null, title: null, change: null },
    ],
    [
      'a created object with its title',
      { action: 'create', entityType: 'object', title: 'Двушка', details: null },
      { icon: '➕', verb: 'Создал', noun: 'объект', title: '«Двушка»', change: null },
    ],
    [
      'a status change with the server’s wording',
      { action: 'status', entityType: 'lead', title: 'Иванов', details: 'В работе' },
      { icon: '🔁', verb: 'Сменил статус', noun: 'заявку', title: '«Иванов»', change: '→ В работе' },
    ],
    [
      'an update: its details are not shown',
      { action: 'update', entityType: 'deal', title: '', details: 'Цена' },
      { icon: '✏️', verb: 'Изменил', noun: 'сделку', title: null, change: null },
    ],
    [
      'a deletion of a photo',
      { action: 'delete', entityType: 'photo', title: 'Дом', details: null },
      { icon: '🗑', verb: 'Удалил / в архив', noun: 'фото', title: '«Дом»', change: null },
    ],
    [
      'an unknown action and entity: bullet, the code, no noun',
      { action: 'export', entityType: 'report', title: null, details: 'x' },
      { icon: '•', verb: 'export', noun: null, title: null, change: null },
    ],
    [
      'a status change without details',
      { action: 'status', entityType: 'task', title: 'Позвонить', details: '' },
      { icon: '🔁', verb: 'Сменил статус', noun: 'задачу', title: '«Позвонить»', change: null },
    ],
  ])('%s', (_, entry, line) => {
    expect(activityLine({ ...entry, occurredAt: at })).toEqual(line);
  });
});
