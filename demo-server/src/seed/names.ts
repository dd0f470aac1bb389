// Russian names for seeded people.
export const MALE_FIRST = ["Алексей", "Дмитрий", "Сергей", "Андрей", "Игорь", "Михаил", "Павел", "Роман", "Олег", "Виктор", "Николай", "Артём", "Евгений", "Владимир", "Константин"];
export const FEMALE_FIRST = ["Анна", "Елена", "Мария", "Ольга", "Наталья", "Ирина", "Татьяна", "Светлана", "Юлия", "Екатерина", "Марина", "Ксения", "Дарья", "Виктория", "Алина"];
export const MALE_LAST = ["Иванов", "Смирнов", "Кузнецов", "Попов", "Васильев", "Петров", "Соколов", "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев", "Семёнов", "Егоров", "Павлов", "Козлов", "Степанов", "Николаев"];

export function femaleLast(male: string): string {
  return male.endsWith("ий") ? `${male.slice(0, -2)}ая` : `${male}а`;
}

export const EMAIL_DOMAINS = ["mail.ru", "yandex.ru", "gmail.com", "bk.ru", "inbox.ru"];

const TRANSLIT: Record<string, string> = {
  а: "a", б: "b", в: "v", г: "g", д: "d", е: "e", ё: "e", ж: "zh", з: "z", и: "i", й: "y", к: "k", л: "l", м: "m",
  н: "n", о: "o", п: "p", р: "r", с: "s", т: "t", у: "u", ф: "f", х: "kh", ц: "ts", ч: "ch", ш: "sh", щ: "sch",
  ъ: "", ы: "y", ь: "", э: "e", ю: "yu", я: "ya",
};

export function translit(text: string): string {
  return [...text.toLowerCase()].map((c) => TRANSLIT[c] ?? (/[a-z0-9]/.test(c) ? c : "")).join("");
}
