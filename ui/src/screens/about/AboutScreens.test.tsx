import { render, screen } from '@testing-library/react';
import { WhoScreen } from './WhoScreen';
import { WhyScreen } from './WhyScreen';

const images = () =>
  [...document.querySelectorAll('img')].map((img) => [img.getAttribute('src'), img.getAttribute('alt')]);

describe('about screens', () => {
  it('"/who" shows the logo, "We are", the word mark and the paragraph without a final full stop', () => {
    render(<WhoScreen />);
    expect(screen.getByRole('heading').textContent).toBe('We are');
    expect(images()).toEqual([
      ['/justlogo.svg', ''],
      ['/name.png', ''],
    ]);
    expect(document.querySelector('p')?.textContent).toBe(
      "Our society is a shadowy and exclusive collective of individuals who reject mediocrity and strive for excellence in all aspects of their lives. We operate outside the bounds of society, using our skills and talents to achieve our goals without drawing unwanted attention. If you're ready to take control of your life and achieve your wildest aspirations, join us and become a part of something truly extraordinary",
    );
  });

  it('"/why" shows the logo, "Why ?" and the seven sentences each starting on its own line', () => {
    render(<WhyScreen />);
    expect(screen.getByRole('heading').textContent).toBe('Why ?');
    expect(images()).toEqual([['/justlogo.svg', '']]);

    const paragraph = document.querySelector('p')!;
    const lines = paragraph.innerHTML.split('<br>');
    expect(lines).toEqual([
      'we believe that excellence is not just a goal, but a way of life.',
      'We understand that success is not guaranteed, and that it requires hard work, dedication, and a willingness to push beyond our limits.',
      'We also recognize that our country may not have the same resources or opportunities as other nations, which could hold us back and prevent us from reaching our full potential.',
      'However, we refuse to accept this as an excuse for mediocrity. We believe that through hard work and determination, we can overcome any obstacle and achieve greatness. We reject the idea that we are powerless, and instead, we take ownership of our future by working tirelessly to make our country the best in the world.',
      'Our commitment to excellence is rooted in the belief that we have a responsibility to ourselves, our communities, and our country.',
      'We believe that by achieving excellence in all areas of our lives, we can set an example for others to follow and contribute to the growth and development of our nation.',
      'In short, we do what we do because we refuse to settle for anything less than excellence. We recognize that the road ahead may be challenging, but we embrace the journey and remain steadfast in our commitment to making our country the best it can be.',
    ]);
  });
});
